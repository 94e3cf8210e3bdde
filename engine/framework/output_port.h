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

class COutputPort {
public:
    COutputPort(std::span<float> samples, OverwriteFlag& flag) : m_samples(samples), m_flag(&flag) {}

    /// Writes or adds `block` times `gain`.
    void Write(std::span<const float> block, float gain = 1) const;

    /// Clears the buffer unless somebody has written it already.
    void WriteSilence() const;

    /// Writes or adds `tail` plus the first half of `frame`; the second half becomes the tail.
    void OverlapAdd(std::span<const float> frame, std::span<float> tail) const;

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
