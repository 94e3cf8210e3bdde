// How a unit's output changes without a click. Its output is made of sides, each weighted: the side that plays, and
// for a block or two after a switch the side that played before, so that the one is cross-faded into the other. A
// side's weight moves smoothly from the end of one block to the end of the next. Time samples take their weights along
// the block; a spectrum takes them in the time line of its frame, which spans the last block and this one, so that the
// same weights hold whichever way the transforms around the unit frame the signal.
#pragma once

#include "engine/framework/shared_tables.h"
#include "engine/framework/signal_types.h"

#include <array>

namespace OrvaneXPE2 {

class COutputPort;

class CUnitFade {
public:
    /// What a side plays. The outgoing filter's side is given by the kernel, beside the side that it processes. The
    /// previous settings' side is the unit's state before a change of its settings, going on with those settings.
    enum class ESource : std::uint8_t { Processed, Bypassed, OutgoingFilter, PreviousSettings };

    /// The weight of a side at the end of the block before last, of the last block, and of this one.
    using Weights = std::array<float, 3>;

    struct Side {
        ESource source = ESource::Processed;
        Weights weights{};
    };

    /// For the first block of a unit that plays from the start, or again from silence: it plays at once.
    void Start(ESource source, float weight);

    /// For the first block of one that comes into use while the stream plays: it rises from silence.
    void Enter(ESource source, float weight);

    /// Moves on to the next block, which plays `source` at `weight`. A new source cross-fades from the one before, as
    /// does a new filter, which `takesOver` for.
    void Advance(ESource source, float weight, bool takesOver = false);

    /// Lets the side that plays `from` go on as `to`, without a fade: for a source that gives the very same output.
    void Continue(ESource from, ESource to);

    /// Whether a side that plays `source` may still be heard in the next block, which an outgoing side only fades
    /// out of.
    bool PlaysNext(ESource source, bool isSpectrum) const;
    /// Whether the next block will play its one side steadily, should its weight stay.
    bool IsSteadyNext(bool isSpectrum) const;

    /// Ends the outgoing side at once, for when it can no longer be had.
    void DropOutgoing() { m_outgoing = {}; }

    /// Whether the block plays its one side at a steady weight, as the unit would without a fade. A spectrum's frame
    /// reaches back a block further.
    bool IsSteady(bool isSpectrum) const;
    bool HasOutgoing(bool isSpectrum) const;

    /// Whether the unit has gone silent: it may stop.
    bool IsOver(bool isSpectrum) const;

    const Side& Incoming() const { return m_incoming; }
    const Side& Outgoing() const { return m_outgoing; }

    /// Writes the weighted sum of the sides' blocks to `output`, and gives it. The outgoing side counts only if it
    /// `HasOutgoing`. `work` holds two blocks of a spectrum's frames.
    std::span<const float> MixSamples(std::span<float> outgoing, std::span<float> incoming,
                                      const COutputPort& output) const;
    std::span<const float> MixSpectra(std::span<const float> outgoing, std::span<const float> incoming,
                                      std::span<float> work, CSharedTables& tables, const COutputPort& output) const;

    /// Floats of `work` that `MixSpectra` needs for blocks of `blockFrames`.
    static std::size_t WorkLength(std::size_t blockFrames) { return 4 * blockFrames; }

private:
    Side m_incoming;
    Side m_outgoing;
};

} // namespace OrvaneXPE2
