#include "foundation/stopwatch.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace Common {
namespace {

Result LazyInit()
{
    static std::atomic<bool> frequencyKnown = false;
    if (frequencyKnown.load(std::memory_order_relaxed))
        return Result::Ok;
    if (!Platform::PerformanceFrequency())
        return ReportError("Common::CBenchmark::LazyInit", Result::ThirdPartyError,
                           u"Cannot access performance counter");
    frequencyKnown.store(true, std::memory_order_relaxed);
    return Result::Ok;
}

} // namespace

void CBenchmark::Statistics::Add(std::int64_t interval)
{
    last = interval;
    total += interval;
    minimum = count == 0 ? interval : std::min(minimum, interval);
    maximum = count == 0 ? interval : std::max(maximum, interval);
    ++count;
}

CBenchmark::Reading CBenchmark::Start()
{
    return m_start = Platform::PerformanceCounter();
}

Result CBenchmark::Stop()
{
    Reading reading = m_start;
    return Lap(reading);
}

Result CBenchmark::Lap(Reading& reading)
{
    const Reading start = std::exchange(reading, Platform::PerformanceCounter());
    if (!start || !reading)
        return ReportError("Common::CBenchmark::ErrFromBenchRes", Result::ThirdPartyError);
    RETURN_IF_FAILED(LazyInit());
    m_statistics.Add(*reading - *start);
    return Result::Ok;
}

} // namespace Common
