// The recent past of one input of a unit.
#pragma once

#include "foundation/aligned_buffer.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

namespace OrvaneXPE2 {

/// A ring of blocks, so that a block costs the same however long the history is. The first block is mirrored
/// behind the last, which lets a reader see any window as one piece. Lengths are in floats.
///
/// Only the audible blocks, the newest ones pushed since the history last started from silence, are read from the
/// ring. The one block just behind them is kept silent, and what lies further back is read as that block, whatever
/// the ring holds there. So the ring is never silenced as a whole: a new one is first touched a block a push, and
/// one that lets go of its audio forgets it at once, where silencing megabytes would make an audio call late.
///
/// The oldest audible block, while nothing before it was recorded, is the boundary: a block that holds more than its
/// own time (a spectrum of the block before and its own) is rebuilt there once, so that all behind it counts as
/// silence.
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

    /// Hands the boundary to `rebuild`, once, if there is one that was not handed over yet: after the history started
    /// from silence, or took over less than it keeps. Call it after a push.
    template <class Rebuild>
    void RebuildBoundary(Rebuild&& rebuild)
    {
        if (m_boundary == kNoBoundary || m_audible == 0)
            return;
        const std::size_t at = std::exchange(m_boundary, kNoBoundary);
        if (m_current + (at <= m_current ? 0 : m_ringLength) - at >= m_audible)
            return; // written over since
        const std::span<float> block = std::span(m_samples).subspan(at, m_blockLength);
        std::forward<Rebuild>(rebuild)(block);
        if (at == 0)
            std::ranges::copy(block, std::span(m_samples).last(m_blockLength).begin());
    }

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
    /// Notes the oldest audible block, or the one that the next push writes, as the boundary, unless all is audible.
    void MarkBoundary();

    static constexpr std::size_t kNoBoundary = std::numeric_limits<std::size_t>::max();

    CInputHistory* m_previous;
    std::size_t m_blockLength;
    std::size_t m_keptLength; ///< whole blocks, with the current one
    std::size_t m_ringLength; ///< at least as long
    std::size_t m_current = 0;
    std::size_t m_audible = 0;            ///< whole blocks
    std::size_t m_boundary = kNoBoundary; ///< where it starts in the ring, until it is handed over
    Common::UnsetAlignedVector<float> m_samples;
};

} // namespace OrvaneXPE2
