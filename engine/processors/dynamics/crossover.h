// A fourth-order Linkwitz-Riley crossover on several channels. Its low side goes on through the all-passes of the
// crossovers above it, which keeps it in phase with the bands that those make of its high side.
#pragma once

#include "foundation/signal/biquad.h"

#include <array>

namespace OrvaneXPE2::SBP {

struct CrossoverTaps {
    /// A frequency that the rate cannot hold sends everything to one side, and does not turn the phase.
    static CrossoverTaps Design(float frequencyHz, double sampleRate);

    SignalPrimitives::BiQuadTaps lowPass;
    SignalPrimitives::BiQuadTaps highPass;
    SignalPrimitives::BiQuadTaps allPass; ///< the sum of both sides
};

/// Only the constructor allocates.
class CCrossover {
public:
    CCrossover(std::size_t maxCrossoversAbove, std::size_t channelCount);

    /// Keeps the delay lines.
    void SetTaps(const CrossoverTaps& own, std::span<const CrossoverTaps> above);
    void Clear();

    /// Samples after which its ringing has died away by `decayDb`; at most `limit`.
    std::size_t RingFrames(double decayDb, std::size_t limit) const;

    /// Lets `channel` carry on where one of `other`, with the same taps, has come to.
    void ContinueChannel(std::size_t channel, const CCrossover& other, std::size_t otherChannel);

    /// `sides` are the low side of every channel and then the high side of every channel. None may be an input.
    void Process(std::span<const float* const> inputs, std::span<float* const> sides, std::size_t frames);

private:
    struct Lane {
        std::size_t cascade, index;
    };

    Lane LaneOf(std::size_t side) const;

    std::size_t m_channelCount;
    /// The first has the all-passes. It takes the low sides, and as many high sides as fill its vectors for free.
    std::array<SignalPrimitives::CBiQuadCascade, 2> m_cascades;
};

} // namespace OrvaneXPE2::SBP
