/*
 * Cuts the incoming audio into periods that need not line up with blocks, and passes the peak and
 * mean power of the inputs, in dB, to a callback when a period is full. Reset turns the update
 * period into frames and must run before the first block. Process then walks through the block,
 * with Measure adding to the running totals and Report converting them. The totals and the count
 * of frames left live in UnitInstanceData and carry over from one block to the next.
 */
#include "engine/processors/analysers/vu_meter.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/decibels.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OrvaneXPE2::SBP::VUMeter {
namespace {

using namespace SignalPrimitives;

constexpr std::u16string_view kName = u"VUMeter";
constexpr ProcessorProperties kProperties{
    .usesDeclaredMasks = true, .input = kSig_Wave, .canBypass = true, .isAnalyser = true};
constexpr std::uint64_t kMinPeriodFrames = 16;

struct UnitInstanceData {
    struct Channel {
        float peak = 0;
        double sumOfSquares = 0;
    };

    // The static settings are used without a test for null, so ValidateSpecs must have passed
    // before a unit is built.
    explicit UnitInstanceData(const SBPLayout& layout)
        : floorPower(DbToPower(layout.Static<StaticSettings>()->fMinLeveldB)), channels(layout.inputs.count)
    {
        // A very low minimum has no normal float as its power: -400 dB would be 1e-40, and minus
        // infinity 0. The standard floor then takes over, which keeps the logarithm in LevelDb
        // finite.
        if (!std::isnormal(floorPower))
            floorPower = kPowerFloor;
    }

    void StartPeriod()
    {
        std::ranges::fill(channels, Channel{});
        framesLeft = periodFrames;
    }

    /// Finite even for a power that has overflowed.
    float LevelDb(float power) const
    {
        // A NaN fails the comparison and reads as the floor. An infinite power is cut to the
        // largest float, about 385 dB.
        return 10 * std::log10(power > floorPower ? std::min(power, std::numeric_limits<float>::max()) : floorPower);
    }

    float floorPower;
    std::vector<Channel> channels;
    std::uint64_t periodFrames = 0;
    std::uint64_t framesLeft = 0;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result InitUserSettings(const CSBPStaticSettings& staticSettings, UserSettings& settings) const override
    {
        if (const auto* statics = staticSettings.Get<StaticSettings>())
            settings.updatePeriod = statics->defaultUpdatePeriod;
        return Result::Ok;
    }

    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        constexpr std::string_view kContext = "OrvaneXPE2::SBP::VUMeter::CProcessor::ValidateSpecs";
        if (layout.outputs.count != 0)
            return ReportIncompatibleLayout(kContext, kName);
        const auto* statics = layout.Static<StaticSettings>();
        return statics ? statics->Validate() : ReportMissingStaticSettings(kContext, kName);
    }

    // Room for the two arrays that Report takes, one value per input in each.
    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(2, layout.inputs.count);
    }

    void Reset(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        // The lower bound also keeps framesLeft above 0 when a period starts. With a period of 0
        // frames, the loop in Process would never advance.
        state.periodFrames =
            std::max(ConvertPeriodToCount(context.Settings().updatePeriod, context.Specs()), kMinPeriodFrames);
        state.StartPeriod();
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        // A settings change drops the period in progress without reporting it, since its totals
        // belong to the old length.
        if (context.TakeSettingsChange())
            Reset(context);

        // With a period of 1000 and blocks of 512, the second block gives 488 frames to the first
        // period, reports it, and puts its other 24 into the next. A block longer than the period
        // reports several times: 32 times for 512 frames and a period of 16.
        for (std::size_t start = 0; start < context.BlockFrames();) {
            const std::size_t frames = std::min<std::size_t>(state.framesLeft, context.BlockFrames() - start);
            Measure(context, start, frames);
            start += frames;
            state.framesLeft -= frames;
            if (state.framesLeft == 0) {
                Report(context);
                state.StartPeriod();
            }
        }
    }

    static void Measure(const Context& context, std::size_t start, std::size_t frames)
    {
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            // A port that stays muted for a whole period keeps its zeros and is reported at the
            // floor, so the callback still gets a level for it.
            if (context.Layout().inputs.IsMuted(port))
                continue;
            const std::span<const float> samples = context.Input(port).subspan(start, frames);
            UnitInstanceData::Channel& channel = context.UnitData().channels[port];
            channel.peak = std::max(channel.peak, MaxAbs(samples));
            // The sum is a double because a long period adds up many small squares, which a float
            // would round away once the total is large.
            channel.sumOfSquares += SumOfSquares(samples);
        }
    }

    static void Report(const Context& context)
    {
        const UnitInstanceData& state = context.UnitData();
        CScratch scratch = context.Scratch();
        const std::span<float> peaksDb = scratch.Take(context.InputCount());
        const std::span<float> meansDb = scratch.Take(context.InputCount());
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            const auto [peak, sumOfSquares] = state.channels[port];
            peaksDb[port] = state.LevelDb(peak * peak);
            // Dividing by the whole period is right because Report runs only when framesLeft has
            // reached 0. A full-scale sine reads about -3 dB here and 0 dB as its peak.
            meansDb[port] = state.LevelDb(static_cast<float>(sumOfSquares / static_cast<double>(state.periodFrames)));
        }
        context.Layout().Static<StaticSettings>()->levelCallback(context.Layout().callbackContext, peaksDb, meansDb);
    }
};

} // namespace

Result StaticSettings::Validate() const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::VUMeter::StaticSettings::Validate";
    if (!levelCallback)
        return ReportError(kContext, Result::InvalidParameter, u"No VUMeter callback");
    // Written as a negation so that a NaN is refused along with 0 and positive values.
    if (!(fMinLeveldB < 0))
        return ReportError(kContext, Result::InvalidParameter, u"Min dB value must be negative");
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::VUMeter::UserSettings",
                         {{u"updatePeriod", &UserSettings::updatePeriod}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::VUMeter
