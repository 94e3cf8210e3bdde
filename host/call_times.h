// Statistics of how long calls took, in memory that does not grow with their number.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace OrvaneHost {

/// All answers are zero before the first call.
class CCallTimes {
public:
    using Duration = std::chrono::duration<double, std::micro>;

    void Add(Duration time);

    Duration Total() const { return m_total; }
    Duration Mean() const { return m_count == 0 ? m_total : m_total / m_count; }
    Duration Longest() const { return m_longest; }

    /// The time that this share of the calls did not exceed, rounded up by at most 1 %.
    Duration Percentile(std::uint32_t percent) const;

private:
    std::array<std::uint64_t, 2560> m_histogram{}; ///< from a nanosecond to two minutes
    std::uint64_t m_count = 0;
    Duration m_total{};
    Duration m_longest{};
};

} // namespace OrvaneHost
