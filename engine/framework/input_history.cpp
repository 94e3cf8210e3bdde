#include "engine/framework/input_history.h"

#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <utility>

namespace OrvaneXPE2 {

using namespace SignalPrimitives;

CInputHistory::CInputHistory(std::size_t blockLength, std::size_t historyLength, CInputHistory* previous)
    : m_previous(previous), m_blockLength(blockLength),
      m_keptLength(((historyLength + blockLength - 1) / blockLength + 1) * blockLength), m_ringLength(m_keptLength)
{
    if (!previous || previous->m_ringLength < m_ringLength) {
        m_samples.resize(m_ringLength + blockLength);
        SilenceBehind();
        MarkBoundary();
    }
}

void CInputHistory::Inherit()
{
    CInputHistory* const previous = std::exchange(m_previous, nullptr);
    if (!previous)
        return;
    const std::size_t audible = std::min(previous->m_audible, std::min(m_keptLength, previous->m_keptLength));
    if (m_samples.empty()) {
        m_samples = std::move(previous->m_samples);
        m_ringLength = previous->m_ringLength;
        m_current = previous->m_current;
    } else {
        // Only what may be heard, so that the pages of a new ring are still first touched a block a push.
        for (std::size_t left = audible; left > 0; left -= m_blockLength)
            Push(previous->Delayed(left - m_blockLength));
    }
    // A predecessor that heard all it kept has no silent block behind, and a ring that it took over may be longer.
    m_audible = audible;
    SilenceBehind();
    MarkBoundary();
}

void CInputHistory::Push(std::span<const float> block)
{
    m_current += m_blockLength;
    if (m_current == m_ringLength) {
        m_current = 0;
        Copy(block, std::span(m_samples).last(m_blockLength));
    }
    Copy(block, std::span(m_samples).subspan(m_current, m_blockLength));
    // The silent block behind the audible ones moves back with them, untouched by the push, which writes over the
    // oldest block of the ring.
    m_audible = std::min(m_audible + m_blockLength, m_keptLength);
}

void CInputHistory::SilenceBehind()
{
    if (m_audible == m_keptLength || m_samples.empty())
        return;
    // A window never reaches it through the mirror, which only the newest of two blocks is read from.
    Zero(std::span(m_samples).subspan(StartOf(m_audible), m_blockLength));
}

void CInputHistory::MarkBoundary()
{
    if (m_audible == m_keptLength || m_samples.empty())
        m_boundary = kNoBoundary;
    else
        m_boundary = m_audible == 0 ? (m_current + m_blockLength) % m_ringLength : StartOf(m_audible - m_blockLength);
}

void CInputHistory::Clear()
{
    m_audible = 0;
    SilenceBehind();
    MarkBoundary();
}

} // namespace OrvaneXPE2
