/*
 * Splits channels into low and high sides with two cascades of biquads. Design turns a frequency
 * into taps, SetTaps hands them to the lanes, and Process runs the lanes. Sides are numbered lows
 * first, then highs; LaneOf maps such a number to a lane, and Process relies on the same order
 * when it hands out its spans.
 */
#include "engine/processors/dynamics/crossover.h"

#include "engine/framework/signal_types.h"

#include <algorithm>

namespace OrvaneXPE2::SBP {

using namespace SignalPrimitives;

namespace {

// Each side runs its second-order section twice, which makes up the fourth order.
constexpr std::size_t kSideSections = 2;

} // namespace

CrossoverTaps CrossoverTaps::Design(float frequencyHz, double sampleRate)
{
    constexpr double kLowestShareOfRate = 1e-8; // below it the design cannot tell the frequency from 0
    constexpr BiQuadTaps kSilence{.b0 = 0};
    // At 48000 Hz, 24000 Hz or more sends everything to the low side, and less than 0.00048 Hz
    // sends it to the high side.
    if (frequencyHz >= sampleRate / 2)
        return {.highPass = kSilence};
    if (frequencyHz < sampleRate * kLowestShareOfRate)
        return {.lowPass = kSilence};

    const auto design = [&](BiQuadType type) {
        BiQuadTaps taps;
        Ignore(BiQuadParameters{type, frequencyHz}.GenTaps(sampleRate, taps));
        return taps;
    };
    return {design(BiQuadType::LowPass), design(BiQuadType::HighPass), design(BiQuadType::AllPass)};
}

CCrossover::CCrossover(std::size_t maxCrossoversAbove, std::size_t channelCount) : m_channelCount(channelCount)
{
    const std::size_t sides = 2 * channelCount;
    // If ChannelsAtCostOf(6) is 8, the long cascade takes 6 lows and 2 highs, and the other one 4
    // highs. The min matters when more lanes come for free than there are sides.
    const std::size_t longLanes = std::min(sides, CBiQuadCascade::ChannelsAtCostOf(channelCount));
    m_cascades = {CBiQuadCascade(kSideSections + maxCrossoversAbove, longLanes),
                  CBiQuadCascade(kSideSections, sides - longLanes)};
}

CCrossover::Lane CCrossover::LaneOf(std::size_t side) const
{
    const std::size_t longLanes = m_cascades[0].ChannelCount();
    return side < longLanes ? Lane{0, side} : Lane{1, side - longLanes};
}

void CCrossover::SetTaps(const CrossoverTaps& own, std::span<const CrossoverTaps> above)
{
    m_cascades[0].SetSectionCount(kSideSections + above.size());
    for (std::size_t side = 0; side < 2 * m_channelCount; ++side) {
        const bool isLow = side < m_channelCount;
        const Lane lane = LaneOf(side);
        CBiQuadCascade& cascade = m_cascades[lane.cascade];
        for (std::size_t section = 0; section < kSideSections; ++section)
            cascade.SetChannelTaps(lane.index, section, isLow ? own.lowPass : own.highPass);
        // High lanes that share the long cascade get no all-pass: their signal still goes through
        // the crossovers above.
        for (std::size_t i = 0; isLow && i < above.size(); ++i)
            cascade.SetChannelTaps(lane.index, kSideSections + i, above[i].allPass);
    }
}

void CCrossover::Clear()
{
    for (CBiQuadCascade& cascade : m_cascades)
        cascade.Clear();
}

std::size_t CCrossover::RingFrames(double decayDb, std::size_t limit) const
{
    return std::max(m_cascades[0].RingFrames(decayDb, limit), m_cascades[1].RingFrames(decayDb, limit));
}

void CCrossover::ContinueChannel(std::size_t channel, const CCrossover& other, std::size_t otherChannel)
{
    // The channel counts may differ, so each object finds the lane by its own: the high side of
    // channel 1 is side 3 of 2 channels, but side 7 of 6.
    for (const std::size_t half : {0u, 1u}) {
        const Lane to = LaneOf(half * m_channelCount + channel);
        const Lane from = other.LaneOf(half * other.m_channelCount + otherChannel);
        m_cascades[to.cascade].CopyDelayLines(to.index, other.m_cascades[from.cascade], from.index);
    }
}

void CCrossover::Process(std::span<const float* const> inputs, std::span<float* const> sides, std::size_t frames)
{
    std::array<const float*, 2 * kMaxChannels> sources{};
    for (std::size_t channel = 0; channel < m_channelCount; ++channel)
        sources[channel] = sources[m_channelCount + channel] = inputs[channel];

    std::size_t first = 0;
    for (CBiQuadCascade& cascade : m_cascades) {
        cascade.Process(std::span(sources).subspan(first), sides.subspan(first, cascade.ChannelCount()), frames);
        first += cascade.ChannelCount();
    }
}

} // namespace OrvaneXPE2::SBP
