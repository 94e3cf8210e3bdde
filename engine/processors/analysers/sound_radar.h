// What the two sound-direction analysers share: where the speakers stand, when to analyse, and the ring of bars.
// Angles are in radians, counter-clockwise from straight ahead.
#pragma once

#include "engine/framework/period.h"
#include "engine/framework/processor.h"

#include <algorithm>
#include <optional>
#include <span>

namespace OrvaneXPE2::SBP {

inline constexpr ProcessorProperties kRadarProperties{
    .usesDeclaredMasks = true, .input = kSig_FreqReal, .isAnalyser = true};

template <class StaticSettings>
Result ValidateRadarSpecs(std::string_view context, std::u16string_view kindName, const SBPLayout& layout)
{
    const auto* statics = layout.Static<StaticSettings>();
    if (!statics)
        return ReportMissingStaticSettings(context, u"SonicMapper");
    RETURN_IF_FAILED(statics->Validate());
    if (layout.inputs.width != kSpectrumWidth)
        return ReportIncompatibleLayout(context, kindName);
    return ValidateTableOrder(context, layout.specs.FrameOrder());
}

/// Indexed by speaker position.
using ChannelAngles = std::array<float, kMaxChannels>;

inline constexpr ChannelAngles kDefaultChannelAngles = [] {
    ChannelAngles angles{30, 330, 0, 0, 150, 210, 15, 345, 180, 90, 270, 0, 30, 0, 330, 150, 0, 210};
    for (float& angle : angles)
        angle = static_cast<float>(angle * std::numbers::pi / 180);
    return angles;
}();

inline constexpr std::uint64_t kDefaultBarCount = 24;
inline constexpr float kDefaultNotifIntervalSec = 0.05f;

/// A unit vector: x points ahead, y to the left.
struct SpeakerDirection {
    float x = 1;
    float y = 0;
};

/// Indexed by port.
using SpeakerDirections = std::array<SpeakerDirection, kMaxChannels>;

SpeakerDirections LocateSpeakers(const ChannelAngles& angles, ChannelMask channels);

/// Picks the first block of each interval, which is every block if the interval is no longer than one.
class CAnalysisCadence {
public:
    CAnalysisCadence() = default;
    CAnalysisCadence(const SBPPeriod& interval, const SBPAudioSpecs& specs);

    /// The mean time from one analysis to the next.
    float IntervalSec() const { return m_intervalSec; }

    /// Asked once a block, with the frame at which it starts.
    bool TakeTurn(std::uint64_t frame);

private:
    std::uint64_t m_intervalFrames = 1;
    float m_intervalSec = 0;
    std::optional<std::uint64_t> m_lastInterval;
};

/// The nearest bar to each angle in -pi..pi, of `barCount` bars of which the first is straight ahead.
void AssignBars(std::span<const float> angles, std::size_t barCount, std::span<std::uint32_t> bars);

/// Limits to 0..1; NaN becomes 0.
constexpr float LimitToUnit(float value)
{
    return value > 0 ? std::min(value, 1.0f) : 0;
}

/// How far a displayed level may move in one analysis.
struct DisplaySteps {
    float fall = 0;
    float rise = 0;

    float Follow(float displayed, float level) const
    {
        return displayed > level ? std::max(displayed - fall, 0.0f) : std::min(displayed + rise, level);
    }
};

} // namespace OrvaneXPE2::SBP
