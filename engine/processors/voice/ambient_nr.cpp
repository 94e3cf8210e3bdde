#include "engine/processors/voice/ambient_nr.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/decibels.h"
#include "foundation/signal/sliding_minimum.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OrvaneXPE2::SBP::AmbientNR {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties{
    .appliesGain = true, .input = kSig_FreqReal, .output = kSig_FreqReal, .canBypass = true};

/// The whole blocks that hold a statistics period of `samples`, within the unit's limit.
std::size_t StatBlocks(const SBPLayoutHead& head, std::uint64_t samples)
{
    constexpr std::uint64_t kLowestLimit = 256;
    const auto* statics = head.Static<StaticSettings>();
    const std::uint64_t limit = std::max((statics ? *statics : StaticSettings{}).nMaxStatSamples, kLowestLimit);
    return (std::min(samples, limit) + head.BlockFrames() - 1) / head.BlockFrames();
}

/// Minimum statistics, after R. Martin, "Spectral subtraction based on minimum statistics" (1994): speech pauses in
/// every bin now and then, so that the least power of the last while is the noise's.
struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout)
        : noisyPower(layout.BlockFrames() + 1), noisePower(noisyPower.size()),
          minimum(noisyPower.size(), StatBlocks(layout, std::numeric_limits<std::uint32_t>::max())),
          lastMinimum(noisyPower.size()), carriedMinimum(noisyPower.size())
    {}

    /// Starts the statistics afresh.
    void Restart(const UserSettings& settings, const SBPLayout& layout)
    {
        Configure(settings, layout);
        minimum.Restart(statBlocks);
        carriedBlocks = 0;
        reportedDb = 0;
    }

    /// Takes new time constants and a new statistics period in a running stream. What the minimum has found goes on:
    /// a new window holds it until it has seen as many blocks of its own, so that the noise floor does not jump.
    void Configure(const UserSettings& settings, const SBPLayout& layout)
    {
        noisyCoef = ComputeTimeConstantCoef(settings.fNsyPowAvgTime, layout.specs);
        noiseCoef = ComputeTimeConstantCoef(settings.fSNRAvgTime, layout.specs);
        const std::size_t blocks = StatBlocks(layout, ConvertPeriodToCount(settings.statPeriod, layout.specs));
        if (std::exchange(statBlocks, blocks) == blocks)
            return;
        Copy(lastMinimum, carriedMinimum); // which holds what was carried before, if anything still is
        carriedBlocks = blocks;
        minimum.Restart(blocks);
    }

    void TrackNoise(std::span<const float> power, std::span<float> scratch)
    {
        Smooth(power, noisyCoef, noisyPower);
        minimum.Push(noisyPower, scratch);
        if (carriedBlocks > 0) {
            --carriedBlocks;
            Min(scratch, carriedMinimum, scratch);
        }
        Copy(scratch, lastMinimum);
        Min(power, scratch, scratch);
        Smooth(scratch, noiseCoef, noisePower);
    }

    Common::AlignedVector<float> noisyPower;
    Common::AlignedVector<float> noisePower;
    CSlidingMinimum minimum;
    std::size_t statBlocks = 0;
    Common::AlignedVector<float> lastMinimum;    ///< over the window that ended with the last block
    Common::AlignedVector<float> carriedMinimum; ///< from the window before a change of period
    std::size_t carriedBlocks = 0;               ///< that it still counts for
    float noisyCoef = 1;
    float noiseCoef = 1;
    float reportedDb = 0;
};

/// The mean square of the noise's samples, by Parseval's theorem. `power` is used up.
float MeasureNoiseDb(std::span<float> power, std::span<const float> noiseShare)
{
    Multiply(power, noiseShare, power);

    // All bins but the outer two stand for their mirror images too. A sine window's squares sum to half its length.
    const auto blockFrames = static_cast<float>(power.size() - 1);
    const float halfSum = Sum(power) - (power.front() + power.back()) / 2;
    return PowerToDbFloored(halfSum / (blockFrames * blockFrames));
}

/// Power subtraction, as a gain for each value of a packed spectrum.
void ComputeGains(std::span<const float> noiseShare, const UserSettings& settings, std::span<float> gains)
{
    const std::span<float> bins = gains.first(noiseShare.size());
    ScaleAndOffset(noiseShare, -settings.fOverFactor, 1, bins);
    Clamp(bins, settings.fFloor, std::numeric_limits<float>::max(), bins);
    Pow(bins, settings.fLevel / 2, bins);
    ExpandGainsToPerm(gains);
}

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (layout.inputs.count != 1 || !layout.IsOneToOne(kSpectrumWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::AmbientNR::CProcessor::ValidateSpecs", u"AmbientNR");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(2, layout.BlockFrames() + 1) + CScratch::Size(1, layout.InputLength());
    }

    void Reset(const Context& context) const override
    {
        context.UnitData().Restart(context.Settings(), context.Layout());
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        if (context.TakeSettingsChange())
            state.Configure(context.Settings(), context.Layout());
        CScratch scratch = context.Scratch();
        const std::span<float> power = scratch.Take(state.noisePower.size());
        const std::span<float> noiseShare = scratch.Take(power.size());
        const std::span<float> gains = scratch.Take(context.Layout().InputLength());

        PowerSpectrum(context.Input(0), power);
        state.TrackNoise(power, noiseShare);
        ScaleAndOffset(power, 1, kPowerFloor, noiseShare);
        Divide(state.noisePower, noiseShare, noiseShare);

        std::span<const float> output = context.Input(0);
        if (context.Settings().fLevel != 0) {
            ComputeGains(noiseShare, context.Settings(), gains);
            const std::span<float> product = context.Output(0).Target(gains);
            Multiply(output, gains, product);
            output = product;
        }
        context.Output(0).Write(output, context.Gain());

        Report(context, MeasureNoiseDb(power, noiseShare));
    }

    static void Report(const Context& context, float levelDb)
    {
        UserSettings& settings = context.Settings();
        float& reportedDb = context.UnitData().reportedDb;
        settings.fNoiseLeveldB = levelDb;
        if (settings.notifCallback && (context.Clock().IsFirstBlockSinceRestart() ||
                                       std::abs(reportedDb - levelDb) >= settings.fNotifThreshold_dB)) {
            reportedDb = levelDb;
            settings.notifCallback(context.Layout().callbackContext, &levelDb);
        }
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    return ValidateMembers("OrvaneXPE2::SBP::AmbientNR::UserSettings::Validate",
                           {{fNsyPowAvgTime > 0, u"fNsyPowAvgTime"},
                            {fSNRAvgTime > 0, u"fSNRAvgTime"},
                            {fFloor > 0, u"fFloor"},
                            {fOverFactor > 0, u"fOverFactor"},
                            {fLevel >= 0, u"fLevel"},
                            {statPeriod.HasLength(head.specs), u"statPeriod"},
                            {fNotifThreshold_dB >= 0, u"fNotifThreshold_dB"}});
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::AmbientNR::UserSettings",
                         {{u"fNsyPowAvgTime", &UserSettings::fNsyPowAvgTime},
                          {u"fSNRAvgTime", &UserSettings::fSNRAvgTime},
                          {u"fFloor", &UserSettings::fFloor},
                          {u"fOverFactor", &UserSettings::fOverFactor},
                          {u"fLevel", &UserSettings::fLevel},
                          {u"statPeriod", &UserSettings::statPeriod},
                          {u"notifCallback", &UserSettings::notifCallback},
                          {u"fNotifThreshold_dB", &UserSettings::fNotifThreshold_dB},
                          {u"fNoiseLeveldB", &UserSettings::fNoiseLeveldB}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::AmbientNR
