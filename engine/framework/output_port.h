// How a kernel writes a channel. Several units of a stage may share one output buffer: the first writer of a block
// overwrites it and the later ones add to it, which mixes them without a pass to clear the buffer.
#pragma once

#include <span>
#include <utility>

namespace OrvaneXPE2 {

struct OverwriteFlag {
    bool current = true; ///< whether the next writer overwrites
    bool next = false;   ///< what `current` becomes after a write
};

/// A unit's gain across one block. It moves smoothly from the previous block's to this one's, which it reaches at the
/// block's end, so that a change of gain is never heard as a step.
struct GainRamp {
    float from = 1;
    float to = 1;

    bool IsSteady() const { return from == to; }

    /// A gain falls within the first quarter of the block and rises across all of it, so that where one gain makes
    /// up for another that changes with it, as a cut for a boost, the two never add up to more than either setting.
    std::size_t RampLength(std::size_t blockLength) const { return to < from ? blockLength / 4 : blockLength; }
    bool IsSilent() const { return from == 0 && to == 0; }
    GainRamp operator*(float factor) const { return {from * factor, to * factor}; }
    bool operator==(const GainRamp&) const = default;
};

class COutputPort {
public:
    COutputPort(std::span<float> samples, OverwriteFlag& flag) : m_samples(samples), m_flag(&flag) {}

    /// Writes or adds `block` times `gain`.
    void Write(std::span<const float> block, float gain = 1) const;

    /// The same with a gain that moves across the block, sample by sample: for time samples only.
    void Write(std::span<const float> block, GainRamp gain) const;

    /// Clears the buffer unless somebody has written it already.
    void WriteSilence() const;

    /// Writes or adds `tail` plus the first half of `frame`; the second half becomes the tail.
    void OverlapAdd(std::span<const float> frame, std::span<float> tail) const;

    /// Whether the next write overwrites what the buffer holds, which is then no audio of this block.
    bool Overwrites() const { return m_flag->current; }
    std::span<const float> Samples() const { return m_samples; }

    /// Where to compute a block that is then given to `Write`: the buffer itself while it may be overwritten, which
    /// saves the copy, else the start of `scratch`. Muted outputs share one buffer, so never read it back.
    std::span<float> Target(std::span<float> scratch) const
    {
        return m_flag->current ? m_samples : scratch.first(m_samples.size());
    }

private:
    bool TakeOverwrite() const { return std::exchange(m_flag->current, m_flag->next); }

    std::span<float> m_samples;
    OverwriteFlag* m_flag;
};

} // namespace OrvaneXPE2
