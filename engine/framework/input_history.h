// The recent past of one input of a unit.
#pragma once

#include "foundation/aligned_buffer.h"

#include <span>

namespace OrvaneXPE2 {

/// A ring of blocks, so that a block costs the same however long the history is. The first block is mirrored
/// behind the last, which lets a reader see any window as one piece. Lengths are in floats.
///
/// Only the audible blocks, the newest ones pushed since the history last started from silence, are read from the
/// ring. The one block just behind them is kept silent, and what lies further back is read as that block, whatever
/// the ring holds there. So the ring is never silenced as a whole: a new one is first touched a block a push, and
/// one that lets go of its audio forgets it at once, where silencing megabytes would make an audio call late.
class CInputHistory {
public:
    /// To succeed `previous`, if any, which has the same block length and must last until `Inherit`. If its ring is
    /// large enough none is allocated.
    CInputHistory(std::size_t blockLength, std::size_t historyLength, CInputHistory* previous);

    /// Takes over as much of the newest history of `previous` as fits, which is of no use afterwards.
    void Inherit();

    void Push(std::span<const float> block);
    /// Forgets all that it holds.
    void Clear();

    /// One block's worth that starts `delay` floats before the current block.
    std::span<const float> Delayed(std::size_t delay) const
    {
        return Window(std::min(delay, m_audible), m_blockLength);
    }

    /// The previous block and the current one.
    std::span<const float> Frame() const { return Window(m_blockLength, 2 * m_blockLength); }

    /// How many of the newest blocks, the current one included, may be other than silence: all that lies further back
    /// is known to be silent.
    std::size_t AudibleBlocks() const { return m_audible / m_blockLength; }

private:
    std::size_t StartOf(std::size_t delay) const
    {
        return delay <= m_current ? m_current - delay : m_current + m_ringLength - delay;
    }
    std::span<const float> Window(std::size_t delay, std::size_t length) const
    {
        return std::span(m_samples).subspan(StartOf(delay), length);
    }

    /// Silences the block just behind the audible ones, which a window that reaches past them reads.
    void SilenceBehind();

    CInputHistory* m_previous;
    std::size_t m_blockLength;
    std::size_t m_keptLength; ///< whole blocks, with the current one
    std::size_t m_ringLength; ///< at least as long
    std::size_t m_current = 0;
    std::size_t m_audible = 0; ///< whole blocks
    Common::UnsetAlignedVector<float> m_samples;
};

} // namespace OrvaneXPE2
