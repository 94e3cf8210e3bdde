#include "engine/framework/input_history.h"

#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <utility>

namespace OrvaneXPE2 {

using namespace SignalPrimitives;

CInputHistory::CInputHistory(std::size_t blockLength, std::size_t historyLength, CInputHistory* previous,
                             bool untouched)
    : m_previous(previous), m_blockLength(blockLength),
      m_keptLength(((historyLength + blockLength - 1) / blockLength + 1) * blockLength), m_ringLength(m_keptLength)
{
    if (!previous || previous->m_ringLength < m_ringLength) {
        m_samples.resize(m_ringLength + blockLength);
        if (!untouched)
            ZeroSome(m_samples.size());
    }
}

std::size_t CInputHistory::ZeroSome(std::size_t floats)
{
    const std::size_t count = std::min(floats, Untouched());
    Zero(std::span(m_samples).subspan(m_zeroed, count));
    m_zeroed += count;
    return count;
}

void CInputHistory::Inherit()
{
    CInputHistory* const previous = std::exchange(m_previous, nullptr);
    if (!previous)
        return;
    const std::size_t inherited = std::min(m_keptLength, previous->m_keptLength);
    const std::size_t audible = std::min(previous->m_audible, inherited);
    if (!m_samples.empty()) {
        for (std::size_t left = inherited; left > 0; left -= m_blockLength)
            Push(previous->Delayed(left - m_blockLength));
        m_audible = audible;
        return;
    }

    m_samples = std::move(previous->m_samples);
    m_zeroed = std::exchange(previous->m_zeroed, 0);
    m_ringLength = previous->m_ringLength;
    m_current = previous->m_current;
    const std::size_t dirty = std::min(previous->m_keptLength + previous->m_dirtyLength, m_ringLength);
    for (std::size_t delay = inherited; delay < std::min(m_keptLength, dirty); delay += m_blockLength)
        ZeroBlock(delay);
    m_dirtyLength = dirty > m_keptLength ? dirty - m_keptLength : 0;
    m_audible = audible;
    Copy(m_samples, std::span(m_samples).last(m_blockLength));
}

void CInputHistory::Push(std::span<const float> block)
{
    m_current += m_blockLength;
    if (m_current == m_ringLength) {
        m_current = 0;
        Copy(block, std::span(m_samples).last(m_blockLength));
    }
    Copy(block, std::span(m_samples).subspan(m_current, m_blockLength));

    // The block that has left the kept ones becomes dirty.
    m_dirtyLength = std::min(m_dirtyLength + m_blockLength, m_ringLength - m_keptLength);
    m_audible = std::min(m_audible + m_blockLength, m_keptLength);
    CleanSome();
}

void CInputHistory::ZeroBlock(std::size_t delay)
{
    const std::size_t start = StartOf(delay);
    Zero(std::span(m_samples).subspan(start, m_blockLength));
    if (start == 0)
        Zero(std::span(m_samples).last(m_blockLength));
}

void CInputHistory::CleanSome()
{
    // More than one a block, so that what a shrinking history leaves behind is soon silence.
    constexpr std::size_t kBlocksPerPush = 4;
    for (std::size_t count = 0; count < kBlocksPerPush && m_dirtyLength > 0; ++count) {
        m_dirtyLength -= m_blockLength;
        ZeroBlock(m_keptLength + m_dirtyLength);
    }
}

void CInputHistory::Clear()
{
    Zero(m_samples);
    m_zeroed = m_samples.size();
    m_dirtyLength = 0;
    m_audible = 0;
}

void CInputHistory::Forget()
{
    m_zeroed = 0;
    m_dirtyLength = 0;
    m_audible = 0;
}

} // namespace OrvaneXPE2
