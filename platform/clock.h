// The system's clocks: the performance counter, the millisecond tick count and the calendar.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace Platform {

/// The high-resolution counter in ticks, or nothing when it cannot be read.
std::optional<std::int64_t> PerformanceCounter();

/// Ticks of the high-resolution counter per second, or nothing when it cannot be read.
std::optional<std::int64_t> PerformanceFrequency();

/// Milliseconds since the system started; wraps after 49 days.
std::uint32_t TickCount();

/// The current date and time in the local time zone.
std::tm LocalTime();

} // namespace Platform
