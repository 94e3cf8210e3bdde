#include "platform/clock.h"

#include <windows.h>

namespace Platform {

std::optional<std::int64_t> PerformanceCounter()
{
    LARGE_INTEGER ticks;
    return QueryPerformanceCounter(&ticks) ? std::optional(ticks.QuadPart) : std::nullopt;
}

std::optional<std::int64_t> PerformanceFrequency()
{
    LARGE_INTEGER ticksPerSec;
    return QueryPerformanceFrequency(&ticksPerSec) ? std::optional(ticksPerSec.QuadPart) : std::nullopt;
}

std::uint32_t TickCount()
{
    return GetTickCount();
}

std::tm LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}

} // namespace Platform
