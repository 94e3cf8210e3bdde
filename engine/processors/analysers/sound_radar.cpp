/*
 * Holds the geometry and timing behind a ring of bars: speaker angles become unit vectors packed
 * by port, a cadence picks the blocks to analyse, and angles are turned into bar numbers. Only the
 * cadence keeps state, the number of the last interval it saw.
 */
#include "engine/processors/analysers/sound_radar.h"

#include <cmath>
#include <utility>

namespace OrvaneXPE2::SBP {

SpeakerDirections LocateSpeakers(const ChannelAngles& angles, ChannelMask channels)
{
    SpeakerDirections directions;
    std::size_t port = 0;
    for (const std::size_t speaker : CSetBits(channels))
        directions[port++] = {std::cos(angles[speaker]), std::sin(angles[speaker])};
    return directions;
}

// An interval shorter than a block is raised to one block, so IntervalSec gives the time that
// really passes between analyses.
CAnalysisCadence::CAnalysisCadence(const SBPPeriod& interval, const SBPAudioSpecs& specs)
    : m_intervalFrames(std::max(ConvertPeriodToCount(interval, specs), specs.nBlockFrames)),
      m_intervalSec(static_cast<float>(m_intervalFrames) / static_cast<float>(specs.uAudioFrequency))
{}

bool CAnalysisCadence::TakeTurn(std::uint64_t frame)
{
    const std::uint64_t interval = frame / m_intervalFrames;
    // The first call returns true because the empty optional differs from any number. With
    // intervals of 2400 frames and blocks of 512, frame 2048 is still in interval 0 and frame 2560
    // starts interval 1.
    return std::exchange(m_lastInterval, interval) != interval;
}

void AssignBars(std::span<const float> angles, std::size_t barCount, std::span<std::uint32_t> bars)
{
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    // A sum this large has no fraction, so adding it rounds, halves to even, without a call into the library.
    constexpr double kRounder = 0x1p52;
    const auto count = static_cast<float>(barCount);
    for (std::size_t k = 0; k < bars.size(); ++k) {
        const float turns = (angles[k] + kTurn) * (1 / kTurn);
        const float position = (turns < 1 ? turns : turns - 1) * count;
        const double nearest = (position + kRounder) - kRounder;
        // With 24 bars, -pi/2 is 0.75 of a turn and gives bar 18. An angle just below 0 rounds to
        // 24, which wraps to bar 0; a NaN fails both tests and also gives 0.
        bars[k] = nearest > 0 && nearest < count ? static_cast<std::uint32_t>(nearest) : 0;
    }
}

} // namespace OrvaneXPE2::SBP
