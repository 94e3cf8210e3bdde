/*
 * Two processors spread spectra over more speakers, and both lean on the extractors for stereo.
 * The one with eight outputs chooses by input count: it places a single channel, takes a stereo
 * pair apart in three stages, or passes channels on by index and shares the last pair among the
 * surrounds. The one with three outputs runs the centre extractor alone, with a fixed smoothing
 * time. Each unit's instance data holds the smoothed powers, which go from block to block, while
 * Reset clears those of the centre. Work buffers are sized by the spectra that Process takes from
 * them, so the two must change together.
 */
#include "engine/processors/spatial/upmix.h"

#include "engine/framework/period.h"
#include "engine/framework/processor_template.h"
#include "engine/processors/spatial/stereo_extraction.h"
#include "foundation/speakers.h"

#include <limits>

namespace OrvaneXPE2::SBP {
namespace {

constexpr ProcessorProperties kProperties{
    .usesDeclaredMasks = true, .input = kSig_FreqReal, .output = kSig_FreqReal, .canBypass = true};

} // namespace

namespace UpMix8FromAny {
namespace {

// The order is that of the output ports, and of the input ports as well where channels are passed
// on by index. kOutputs is their count, 8, and also the case label for an input that has them all.
enum EOutput {
    kFrontLeft,
    kFrontRight,
    kCenter,
    kLowFrequency,
    kRearLeft,
    kRearRight,
    kSideLeft,
    kSideRight,
    kOutputs
};

struct UnitInstanceData {
    // The lower limit of 0 keeps a bin whose side outweighs its mid out of the centre, instead of
    // adding it there inverted.
    explicit UnitInstanceData(const SBPLayout& layout) : center(layout.InputLength(), 0), ambience(layout.InputLength())
    {}

    // Only the ambience extractor is taken over; the centre extractor stays as it was constructed.
    void Inherit(const UnitInstanceData& previous) { ambience = previous.ambience; }

    // Sets coefficients only and leaves the smoothed powers alone, so Process can call it in a
    // running stream without starting the averages again.
    void Configure(const UserSettings& settings, const SBPAudioSpecs& specs)
    {
        center.SetSmoothing(ComputeTimeConstantCoef(settings.fCenterSmoothTime, specs));
        ambience.SetSmoothing(ComputeTimeConstantCoef(settings.fAmbientSmoothTime, specs));
        ambience.SetFactor(settings.fAmbientExtractFactor);
        // At 48 kHz a spectrum of 1024 values has bins 46.875 Hz apart, so 125 Hz falls at 2.67
        // and bin 3 is the nearest.
        lastLowBin = specs.NearestBin(settings.uLowFreqExtractFreq);
    }

    CCenterExtractor center;
    CAmbienceExtractor ambience;
    std::size_t lastLowBin = 0;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        // A set with a bit for each count allowed, so that 3, 5 and 7 inputs are refused. The
        // default case in Process relies on this: it is left with 4 and 6 alone.
        constexpr std::uint64_t kInputCounts = Bit(1) | Bit(2) | Bit(4) | Bit(6) | Bit(8);
        if (!HasBit(kInputCounts, layout.inputs.count) || layout.outputs.count != kOutputs)
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::UpMix8FromAny::CProcessor::ValidateSpecs",
                                            u"UpMix8FromAny");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        // Six spectra are what UpmixStereo takes: two fronts, two of ambience, the centre and the
        // low bins. The other cases take none.
        return CScratch::Size(6, layout.InputLength());
    }

    void Reset(const Context& context) const override
    {
        context.UnitData().Configure(context.Settings(), context.Specs());
        context.UnitData().center.Clear();
    }

    void Process(const Context& context) const override
    {
        if (context.TakeSettingsChange())
            context.UnitData().Configure(context.Settings(), context.Specs());

        switch (context.InputCount()) {
        case 1:
            // Only a declared front centre goes to the centre port. A lone input with any other
            // mask goes to the front left.
            context.Output(context.Layout().inputs.mask == Common::kSpeakerFrontCenter ? kCenter : kFrontLeft)
                .Write(context.Input(0));
            break;
        case 2:
            UpmixStereo(context);
            break;
        case kOutputs:
            PassFirst(context, kOutputs);
            break;
        default: { // quad and 5.1 end with their one pair of surrounds
            // With 6 inputs, ports 0 to 3 pass and inputs 4 and 5 are the surrounds; with 4
            // inputs, ports 0 and 1 pass and inputs 2 and 3 are the surrounds.
            const std::size_t surround = context.InputCount() - 2;
            PassFirst(context, surround);
            WriteSurrounds(context, context.Input(surround), context.Input(surround + 1));
        }
        }

        // Only those that were given nothing.
        for (std::size_t port = 0; port < kOutputs; ++port) {
            if (!context.Layout().outputs.IsMuted(port))
                context.Output(port).WriteSilence();
        }
    }

    /// A lone input is only placed, and stays where it is: the default would move a centre to the left.
    void ProcessBypassed(const Context& context) const override
    {
        if (context.InputCount() == 1)
            Process(context);
        else
            ASignalBlockProcessorT::ProcessBypassed(context);
    }

    static void PassFirst(const Context& context, std::size_t ports)
    {
        for (std::size_t port = 0; port < ports; ++port)
            context.Output(port).Write(context.Input(port));
    }

    static void WriteSurrounds(const Context& context, std::span<const float> left, std::span<const float> right)
    {
        // Rear and side play the same signal, so half the amplitude for each makes the two add up
        // to the input.
        constexpr float kShare = 0.5f;
        context.Output(kRearLeft).Write(left, kShare);
        context.Output(kRearRight).Write(right, kShare);
        context.Output(kSideLeft).Write(left, kShare);
        context.Output(kSideRight).Write(right, kShare);
    }

    static void UpmixStereo(const Context& context)
    {
        UnitInstanceData& state = context.UnitData();
        CScratch scratch = context.Scratch();
        const std::size_t length = context.Layout().InputLength();
        const StereoSpectra fronts{scratch.Take(length), scratch.Take(length)};
        const StereoSpectra ambience{scratch.Take(length), scratch.Take(length)};
        const std::span<float> center = scratch.Take(length);
        const std::span<float> low = scratch.Take(length);

        // Each stage works on what the one before it left. The centre goes first, so that what
        // both sides share does not count as ambience, for which equal strength is enough. The
        // ambience then leaves `fronts` in place, and the low bins are cut from the finished
        // centre.
        state.center.Extract({context.Input(0), context.Input(1)}, center, fronts);
        state.ambience.Extract(fronts, ambience);
        SplitLowBins(center, state.lastLowBin, low);

        context.Output(kFrontLeft).Write(fronts.left);
        context.Output(kFrontRight).Write(fronts.right);
        context.Output(kCenter).Write(center);
        context.Output(kLowFrequency).Write(low);
        WriteSurrounds(context, ambience.left, ambience.right);
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& /*head*/) const
{
    const auto refuse = [](const char16_t* format, float value) {
        return ReportError("OrvaneXPE2::SBP::UpMix8FromAny::UserSettings::Validate", Result::InvalidParameter, format,
                           value);
    };
    // The negated comparisons here and below refuse NaN too, which a plain test for values out of
    // range would let through. A factor above 1 would take more from the fronts than they hold.
    if (!(fAmbientExtractFactor >= 0 && fAmbientExtractFactor <= 1))
        return refuse(u"Coef exceeds the min-maximal value %f", fAmbientExtractFactor);
    if (!(fAmbientSmoothTime >= 0))
        return refuse(u"Ambient Smooth duration cannot be negative (%f)", fAmbientSmoothTime);
    if (!(fCenterSmoothTime >= 0))
        return refuse(u"CenterSmooth duration cannot be negative (%f)", fCenterSmoothTime);
    return Result::Ok;
}

/// A dump shows these as a block without members.
Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::UpMix8FromAny::UserSettings");
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace UpMix8FromAny

namespace UpMix3From2 {
namespace {

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout)
        : extractor(layout.InputLength(), std::numeric_limits<float>::lowest())
    {
        constexpr float kSmoothTimeSec = 0.05f;
        extractor.SetSmoothing(ComputeTimeConstantCoef(kSmoothTimeSec, layout.specs));

        const auto* statics = layout.Static<StaticSettings>();
        // Without static settings the ports keep their defaults: left 0, right 1, centre 2. With
        // the centre first they are centre 0, left 1, right 2.
        if (statics && statics->bCenterFirst) {
            centerPort = 0;
            leftPort = 1;
        }
    }

    CCenterExtractor extractor;
    std::size_t centerPort = 2;
    std::size_t leftPort = 0; ///< the right one follows it
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, NoData, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (layout.inputs.count != 2 || layout.outputs.count != 3 || !layout.HasWidths(kSpectrumWidth, kSpectrumWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::UpMix3From2::CProcessor::ValidateSpecs", u"UpMix3From2");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(3, layout.InputLength());
    }

    // The smoothing coefficient is fixed at construction, so only the averages have to start
    // again.
    void Reset(const Context& context) const override { context.UnitData().extractor.Clear(); }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        CScratch scratch = context.Scratch();
        const std::size_t length = context.Layout().InputLength();
        const StereoSpectra sides{scratch.Take(length), scratch.Take(length)};
        const std::span<float> center = scratch.Take(length);

        state.extractor.Extract({context.Input(0), context.Input(1)}, center, sides);
        context.Output(state.centerPort).Write(center);
        context.Output(state.leftPort).Write(sides.left);
        context.Output(state.leftPort + 1).Write(sides.right);
    }

    // Uses the same ports as Process, so that left and right keep their speakers when the bypass
    // is switched. The extractor does not run, and its averages stay as the last processed block
    // left them.
    void ProcessBypassed(const Context& context) const override
    {
        const UnitInstanceData& state = context.UnitData();
        context.Output(state.centerPort).WriteSilence();
        context.Output(state.leftPort).Write(context.Input(0));
        context.Output(state.leftPort + 1).Write(context.Input(1));
    }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace UpMix3From2

} // namespace OrvaneXPE2::SBP
