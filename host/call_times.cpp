/*
 * Sorts call times into bins that each end 1 % above the one before, so that an array of fixed
 * size yields percentiles within that error.
 */
#include "host/call_times.h"

#include <algorithm>
#include <cmath>

namespace OrvaneHost {
namespace {

// Bin n ends at kFirstBinEnd * kBinRatio^n.
constexpr CCallTimes::Duration kFirstBinEnd = std::chrono::nanoseconds(1);
constexpr double kBinRatio = 1.01;

} // namespace

void CCallTimes::Add(Duration time)
{
    const double bin = std::ceil(std::log(std::max(time / kFirstBinEnd, 1.0)) / std::log(kBinRatio));
    ++m_histogram[std::min(static_cast<std::size_t>(bin), m_histogram.size() - 1)];
    ++m_count;
    m_total += time;
    m_longest = std::max(m_longest, time);
}

CCallTimes::Duration CCallTimes::Percentile(std::uint32_t percent) const
{
    // With 200 calls, 99 % is reached at the bin that brings the sum to 198. The last bin has no
    // upper end, so the longest time answers for it.
    std::uint64_t calls = 0;
    for (std::size_t bin = 0; bin + 1 < m_histogram.size(); ++bin) {
        calls += m_histogram[bin];
        if (calls * 100 >= m_count * percent)
            return std::min(kFirstBinEnd * std::pow(kBinRatio, bin), m_longest);
    }
    return m_longest;
}

} // namespace OrvaneHost
