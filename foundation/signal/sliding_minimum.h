// The element-wise minimum of the last few arrays of a series, at the same small cost in every step however many
// they are.
#pragma once

#include "foundation/aligned_buffer.h"

#include <span>

namespace SignalPrimitives {

/// The series is cut into runs of half a window, so that a window is the start of the current run, all of the last
/// one, and the end of the one before. That is van Herk's method ("A fast algorithm for local minimum and maximum
/// filters", 1992) with a run to spare, during which the minima of a run's ends are worked out one at a time.
class CSlidingMinimum {
public:
    /// For arrays of `length` values. The window starts at `maxWindow` arrays.
    CSlidingMinimum(std::size_t length, std::size_t maxWindow);

    /// Forgets the series, and sets a window of 1 to `maxWindow` arrays.
    void Restart(std::size_t window);

    /// Adds `values` to the series, and gives the minimum over the window that ends with them.
    void Push(std::span<const float> values, std::span<float> minimum);

private:
    std::span<float> Row(std::size_t run, std::size_t position);

    std::size_t m_window;
    std::size_t m_run = 0;
    std::size_t m_position = 0;
    Common::AlignedVector<float> m_currentRunMinimum;
    Common::AlignedVector<float> m_lastRunMinimum;
    Common::AlignedVector<float> m_rows; ///< two runs: the current one overwrites what has left the window
};

} // namespace SignalPrimitives
