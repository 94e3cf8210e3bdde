// The recent past of one input of a unit.
#pragma once

#include "foundation/aligned_buffer.h"

#include <span>

namespace OrvaneXPE2 {

/// A ring of blocks, so that a block costs the same however long the history is. The first block is mirrored
/// behind the last, which lets a reader see any window as one piece. Lengths are in floats.
///
/// What lies beyond the kept blocks is silence, but for the dirty blocks next to them, which are cleaned a few at a
/// time as blocks are pushed. So a history that grows within its ring has next to nothing to clear: megabytes of
/// it would make an audio call late.
class CInputHistory {
public:
    /// To succeed `previous`, if any, which has the same block length and must last until `Inherit`. If its ring is
    /// large enough none is allocated: first touching the pages of a long one would take much of an audio period. A
    /// ring that is `untouched` is left unset, to be silenced by `ZeroSome` before it is used.
    CInputHistory(std::size_t blockLength, std::size_t historyLength, CInputHistory* previous, bool untouched = false);

    /// Silences up to `floats` more of a ring that was left untouched; gives how many it did.
    std::size_t ZeroSome(std::size_t floats);
    std::size_t Untouched() const { return m_samples.size() - m_zeroed; }

    /// Takes over as much of the newest history of `previous` as fits, which is of no use afterwards.
    void Inherit();

    void Push(std::span<const float> block);
    void Clear();
    /// Lets go of what it holds, leaving it to be silenced by `ZeroSome` before it is used again.
    void Forget();

    /// One block's worth that starts `delay` floats before the current block.
    std::span<const float> Delayed(std::size_t delay) const { return Window(delay, m_blockLength); }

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

    void ZeroBlock(std::size_t delay);
    void CleanSome();

    CInputHistory* m_previous;
    std::size_t m_blockLength;
    std::size_t m_keptLength; ///< whole blocks, with the current one
    std::size_t m_ringLength; ///< at least as long
    std::size_t m_current = 0;
    std::size_t m_dirtyLength = 0; ///< beyond the kept blocks, what may not be silence
    std::size_t m_audible = 0;     ///< whole blocks
    Common::UnsetAlignedVector<float> m_samples;
    std::size_t m_zeroed = 0; ///< of the samples, from the start
};

} // namespace OrvaneXPE2
