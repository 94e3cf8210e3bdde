/*
 * Reads a steady clock for intervals, where the counter divided by the frequency gives seconds,
 * and the wall clock for the local date.
 */
#include "platform/clock.h"

#include <chrono>

namespace Platform {

using Clock = std::chrono::steady_clock;

std::optional<std::int64_t> PerformanceCounter()
{
    return Clock::now().time_since_epoch().count();
}

std::optional<std::int64_t> PerformanceFrequency()
{
    return Clock::period::den / Clock::period::num;
}

std::uint32_t TickCount()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<std::uint32_t>(elapsed.count());
}

std::tm LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace Platform
