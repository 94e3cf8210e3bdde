/*
 * Measures the ticks from Start to Stop and adds them to running statistics; Start only records a
 * reading, and Stop reports what went wrong with either.
 */
#include "foundation/stopwatch.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>

namespace Common {
namespace {

Result LazyInit()
{
    static std::atomic<bool> frequencyKnown = false;
    if (frequencyKnown.load(std::memory_order_relaxed))
        return Result::Ok;
    // A failure is not remembered, so the next call asks again.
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
    // The first interval has to replace the initial 0, which would otherwise remain the minimum,
    // so `count` is raised last.
    minimum = count == 0 ? interval : std::min(minimum, interval);
    maximum = count == 0 ? interval : std::max(maximum, interval);
    ++count;
}

void CBenchmark::Start()
{
    m_start = Platform::PerformanceCounter();
}

Result CBenchmark::Stop()
{
    // Read first, so that the checks below do not count as measured time. `m_start` stays set, so
    // a second Stop measures from the same Start.
    const std::optional<std::int64_t> stop = Platform::PerformanceCounter();
    if (!m_start || !stop)
        return ReportError("Common::CBenchmark::ErrFromBenchRes", Result::ThirdPartyError);
    RETURN_IF_FAILED(LazyInit());
    m_statistics.Add(*stop - *m_start);
    return Result::Ok;
}

} // namespace Common
