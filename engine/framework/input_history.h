// The recent past of one input of a unit.
#pragma once

#include "foundation/aligned_buffer.h"

#include <span>

namespace OrvaneXPE2 {

/// A ring of blocks, so that a block costs the same however long the history is. The first block is mirrored
/// behind the last, which lets a reader see any window as one piece. Lengths are in floats.
class CInputHistory {
public:
    CInputHistory(std::size_t blockLength, std::size_t historyLength);

    void Push(std::span<const float> block);
    void Clear();

    /// Takes over as much of the newest history of `previous`, which has the same block length, as fits.
    void Inherit(const CInputHistory& previous);

    /// One block's worth that starts `delay` floats before the current block.
    std::span<const float> Delayed(std::size_t delay) const { return Window(delay, m_blockLength); }

    /// The previous block and the current one.
    std::span<const float> Frame() const { return Window(m_blockLength, 2 * m_blockLength); }

private:
    std::span<const float> Window(std::size_t delay, std::size_t length) const
    {
        const std::size_t start = delay <= m_current ? m_current - delay : m_current + m_ringLength - delay;
        return std::span(m_samples).subspan(start, length);
    }

    std::size_t m_blockLength;
    std::size_t m_ringLength;
    std::size_t m_current = 0;
    Common::AlignedVector<float> m_samples;
};

} // namespace OrvaneXPE2
