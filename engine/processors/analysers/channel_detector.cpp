/*
 * Decides block by block which groups of speakers are present, and turns the result into a layout
 * for the callback. ValidateSpecs refuses a layout without static settings, which Process then
 * dereferences untested. What lasts between blocks is in UnitInstanceData: a silence counter for
 * each group and the layout last chosen. The processor object itself holds no state.
 */
#include "engine/processors/analysers/channel_detector.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <limits>

namespace OrvaneXPE2::SBP::ChannelDetector {
namespace {

constexpr ProcessorProperties kProperties{
    .usesDeclaredMasks = true, .input = kSig_Wave, .output = kSig_Wave, .isAnalyser = true};

/// Left and right speakers that are present or absent together. Any other speaker is a group by itself.
constexpr ChannelMask kSpeakerPairs[] = {0x30, 0xC0, 0x600, 0x5000, 0x28000};

// The number of speakers never falls along this list, so the first layout that covers the present
// ones is also among the smallest. Between layouts of equal size, such as 0x607 and 0x37, the
// earlier wins.
constexpr ChannelMask kStandardLayouts[] = {0x0, 0x1, 0x4, 0x3, 0x7, 0x33, 0x607, 0x37, 0x60F, 0x3F, 0x70F, 0x63F};

ChannelMask GroupOf(std::size_t speaker)
{
    const auto* pair = std::ranges::find_if(kSpeakerPairs, [=](ChannelMask mask) { return HasBit(mask, speaker); });
    return pair != std::end(kSpeakerPairs) ? *pair : Bit(speaker);
}

// Takes the first layout that has every present speaker. From the standard list, 0x31 gives 0x33,
// the first entry with all of its bits. If none covers them, as with 0x5000, the present speakers
// themselves are the answer.
ChannelMask ChooseLayout(const StaticSettings& statics, ChannelMask present)
{
    std::span<const ChannelMask> layouts = kStandardLayouts;
    if (statics.pFormatTable && statics.nFormatTable != 0)
        layouts = {statics.pFormatTable, statics.nFormatTable};
    const auto covering = std::ranges::find_if(layouts, [=](ChannelMask layout) { return (present & ~layout) == 0; });
    return covering != layouts.end() ? *covering : present;
}

struct SpeakerGroup {
    // As the largest value it is never below a limit, so a group counts as absent until its first
    // sound.
    static constexpr std::uint64_t kNeverHeard = std::numeric_limits<std::uint64_t>::max();

    ChannelMask speakers = 0;
    std::uint64_t silentFrames = kNeverHeard;
};

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout)
    {
        // Takes whole groups off the input mask until nothing is left: 0x37 gives 0x1, 0x2, 0x4
        // and 0x30. The intersection with what is left keeps out a partner that is not among the
        // inputs.
        for (ChannelMask left = layout.inputs.mask; left != 0; left &= ~groups.back().speakers)
            groups.push_back({.speakers = GroupOf(*CSetBits(left)) & left});
    }

    std::vector<SpeakerGroup> groups;
    ChannelMask currentLayout = 0;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result InitUserSettings(const CSBPStaticSettings& staticSettings, UserSettings& settings) const override
    {
        if (const auto* statics = staticSettings.Get<StaticSettings>())
            settings.zeroDetectionTime = statics->defaultZeroDetectionTime;
        return Result::Ok;
    }

    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (const auto* statics = layout.Static<StaticSettings>())
            return statics->Validate(layout.specs);
        return ReportMissingStaticSettings("OrvaneXPE2::SBP::ChannelDetector::CProcessor::ValidateSpecs",
                                           u"ChannelDetector");
    }

    // The layout last chosen is kept, since Process reports in the first block after a restart
    // even if nothing changed.
    void Reset(const Context& context) const override
    {
        for (SpeakerGroup& group : context.UnitData().groups)
            group.silentFrames = SpeakerGroup::kNeverHeard;
    }

    void Process(const Context& context) const override
    {
        const StaticSettings& statics = *context.Layout().Static<StaticSettings>();
        UnitInstanceData& state = context.UnitData();
        const std::uint64_t absentAfter = ConvertPeriodToCount(context.Settings().zeroDetectionTime, context.Specs());

        ChannelMask present = 0;
        for (SpeakerGroup& group : state.groups) {
            // One sounding speaker keeps its whole group present. The unheard mark must not be
            // counted up: it would wrap round to a small number and make the group look present.
            if (IsSounding(context, group.speakers, statics.fZeroValue))
                group.silentFrames = 0;
            else if (group.silentFrames != SpeakerGroup::kNeverHeard)
                group.silentFrames += context.BlockFrames();
            // Silence is counted in whole blocks. With a limit of 1000 frames and blocks of 256, a
            // group is still present at 768 and absent at 1024, in the fourth silent block.
            if (group.silentFrames < absentAfter)
                present |= group.speakers;
        }

        const ChannelMask layout = ChooseLayout(statics, present);
        const bool changed = std::exchange(state.currentLayout, layout) != layout;
        if ((changed || context.Clock().IsFirstBlockSinceRestart()) && statics.formatCallback)
            statics.formatCallback(context.Layout().callbackContext, layout);
    }

    // True as soon as one unmuted speaker exceeds the threshold. The comparison is strict, so a
    // peak equal to fZeroValue is still silence. Ports are numbered within the input mask, hence
    // the conversion from the speaker's bit.
    static bool IsSounding(const Context& context, ChannelMask speakers, float threshold)
    {
        const SBPPorts& inputs = context.Layout().inputs;
        for (const std::size_t speaker : CSetBits(speakers)) {
            const auto port = static_cast<std::size_t>(GetSBPChannelIndex(speaker, inputs.mask));
            if (!inputs.IsMuted(port) && SignalPrimitives::MaxAbs(context.Input(port)) > threshold)
                return true;
        }
        return false;
    }
};

} // namespace

Result StaticSettings::Validate(const SBPAudioSpecs& specs) const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::ChannelDetector::StaticSettings::Validate";
    if (!defaultZeroDetectionTime.HasLength(specs))
        return ReportError(kContext, Result::InvalidParameter,
                           u"Incorrect zero detection time for ChannelDetector signal block processor");
    // Written as a negation so that NaN is refused too; a test for less than 0 would let it
    // through.
    if (!(fZeroValue >= 0))
        return ReportError(kContext, Result::InvalidParameter,
                           u"Incorrect zero value for ChannelDetector signal block processor");
    return Result::Ok;
}

Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    if (!zeroDetectionTime.HasLength(head.specs))
        return ReportIncompatibleLayout("OrvaneXPE2::SBP::ChannelDetector::UserSettings::Validate", u"specs");
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    // CUserSettingsHandler::Holds compares only described members, so a new setting has to be
    // listed here as well.
    return DescribeClass(tag, u"OrvaneXPE2::SBP::ChannelDetector::UserSettings",
                         {{u"zeroDetectionTime", &UserSettings::zeroDetectionTime},
                          {u"chCurrentFormat", &UserSettings::chCurrentFormat}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::ChannelDetector
