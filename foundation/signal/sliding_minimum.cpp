/*
 * Keeps the elementwise minimum of the last `m_window` arrays, with work per Push that does not
 * grow with the window. Arrays are grouped into runs of half a window. The result joins the
 * current run's minimum so far, the whole last run's, and a suffix minimum from the run before
 * that. Restart needs a window no larger than the constructor's.
 */
#include "foundation/signal/sliding_minimum.h"

#include "foundation/signal/vector_ops.h"

namespace SignalPrimitives {

CSlidingMinimum::CSlidingMinimum(std::size_t length, std::size_t maxWindow)
    : m_window(maxWindow), m_currentRunMinimum(length), m_lastRunMinimum(length),
      m_rows(maxWindow * Common::AlignedFloatCount(length))
{}

void CSlidingMinimum::Restart(std::size_t window)
{
    m_window = window;
    m_run = 0;
    m_position = 0;
}

std::span<float> CSlidingMinimum::Row(std::size_t run, std::size_t position)
{
    const std::size_t length = m_lastRunMinimum.size();
    const std::size_t row = run % 2 * (m_window / 2) + position;
    return std::span(m_rows).subspan(row * Common::AlignedFloatCount(length), length);
}

void CSlidingMinimum::Push(std::span<const float> values, std::span<float> minimum)
{
    const std::size_t runLength = m_window / 2;
    if (runLength == 0) {
        Copy(values, minimum);
        return;
    }

    Min(values, m_position == 0 ? values : m_currentRunMinimum, m_currentRunMinimum);
    Min(m_currentRunMinimum, m_run == 0 ? m_currentRunMinimum : m_lastRunMinimum, minimum);
    // With a window of 5 and runs of 2, position 0 needs both rows of the run before last, so
    // `oldest` is 0.
    const std::size_t oldest = m_position + 1 - m_window % 2;
    if (m_run >= 2 && oldest < runLength)
        Min(Row(m_run - 2, oldest), minimum, minimum);
    // This overwrites a row of run `m_run - 2`, so it must follow the read above. `values` must
    // still be intact, so `minimum` cannot overlap it.
    Copy(values, Row(m_run, m_position));

    // From its end backwards, each row of the last run becomes the minimum of itself and those after it.
    if (const std::size_t done = runLength - 1 - m_position; m_run >= 1 && done > 0)
        Min(Row(m_run - 1, done), Row(m_run - 1, done - 1), Row(m_run - 1, done - 1));

    if (++m_position == runLength) {
        m_currentRunMinimum.swap(m_lastRunMinimum);
        m_position = 0;
        ++m_run;
    }
}

} // namespace SignalPrimitives
