/*
 * Applies one gain to all channels of a block that arrived one block earlier, so the gain can
 * react to the newer block before that is heard. Process measures the level of the frame,
 * optionally K-weighted, lets CDynamics turn it into a gain and limit it, and cross-fades from the
 * last gain to the new one. The dynamics, the weighting filter and the last applied gain persist
 * in UnitInstanceData, while the processor holds no state of its own. Bypassing goes through the
 * same cross-fade, so the gain does not jump when processing stops.
 */
#include "engine/processors/dynamics/compressor.h"

#include "engine/framework/processor_template.h"
#include "engine/processors/dynamics/compressor_window.h"
#include "engine/processors/dynamics/dynamics.h"
#include "foundation/signal/biquad.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2::SBP::Compressor {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties = kDynamicsProperties;

/// The two filters of ITU-R BS.1770, from the parameters that give its taps at 48 kHz.
std::array<BiQuadTaps, 2> KWeighting(double sampleRate)
{
    constexpr BiQuadParameters kShelf{BiQuadType::HighShelf, 1499.068f, 0.7071752f, 3.999844f};
    constexpr BiQuadParameters kHighPass{BiQuadType::HighPass, 38.13547f, 0.500327f};
    constexpr float kHighPassGain = 1.004995f;

    BiQuadTaps shelf, highPass;
    // At low sample rates the shelf would lie at or above half the rate, where a digital filter
    // cannot place it. At 2000 Hz the limit is 1000 Hz, below the shelf's 1499 Hz, so its taps
    // stay at their defaults.
    if (kShelf.frequency < sampleRate / 2)
        Ignore(kShelf.GenTaps(sampleRate, shelf));
    Ignore(kHighPass.GenTaps(sampleRate, highPass));
    // Scaling just the three feed-forward taps changes the filter's gain and leaves its frequency
    // response otherwise as it was.
    for (float* tap : {&highPass.b0, &highPass.b1, &highPass.b2})
        *tap *= kHighPassGain;
    return {shelf, highPass};
}

DynamicsSettings DynamicsOf(const UserSettings& settings)
{
    // The cast keeps only the curve part of the compressor settings. bChanAvgLevel is left behind
    // because it affects how the level is measured, which Process does itself.
    return {static_cast<const CurveSettings&>(settings.compressor), settings.noiseGate, settings.limiter};
}

/// The largest sample of the block that came in `delayFrames` ago.
float PeakOf(const SBPKernelContext& context, std::size_t delayFrames)
{
    float peak = 0;
    for (std::size_t port = 0; port < context.InputCount(); ++port)
        peak = std::max(peak, MaxAbs(context.DelayedInput(port, delayFrames)));
    return peak;
}

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout) : loudness(2, layout.inputs.count)
    {
        loudness.SetTaps(KWeighting(layout.specs.uAudioFrequency));
    }

    // Carries the gain on from an earlier unit so that the sound does not jump. The loudness
    // filter is not taken over: it was built for this unit's own channel count and sample rate.
    void Inherit(const UnitInstanceData& previous)
    {
        dynamics = previous.dynamics;
        appliedGain = previous.appliedGain;
    }

    void Configure(const UserSettings& settings, const SBPAudioSpecs& specs)
    {
        dynamics.Configure(DynamicsOf(settings), specs);
        // While loudness is off the filter does not run, so its memory would be out of date when
        // loudness is turned on again.
        if (!settings.bUseLoudness)
            loudness.Clear();
    }

    CDynamics dynamics;
    CBiQuadCascade loudness;
    float appliedGain = 1; ///< where the last cross-fade ended
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::Compressor::CProcessor::ValidateSpecs", u"Compressor");
        return Result::Ok;
    }

    // One block of history makes the input frame two blocks long: the block going out, then the
    // one that has just come in.
    std::size_t GetHistoryLength(const SBPLayout& layout) const override { return layout.BlockFrames(); }
    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        // WeightedEnergy takes two blocks for each channel. CrossFadeToOutputs takes two in all,
        // which fits even with a single channel.
        return CScratch::Size(2 * layout.inputs.count, layout.BlockFrames());
    }
    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        CCompressorWindow::Declare(layout, needs);
    }

    void Reset(const Context& context) const override
    {
        // appliedGain is left alone, so a settings change in mid-stream still fades from the gain
        // that was last heard.
        context.UnitData().Configure(context.Settings(), context.Specs());
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        if (context.TakeSettingsChange())
            Reset(context);

        const CCompressorWindow window(context);
        const float energy =
            context.Settings().bUseLoudness ? WeightedEnergy(context, window) : Energy(context, window);
        const float levelDb = window.LevelDb(energy, context.Settings().compressor.bChanAvgLevel);
        const float outgoingPeak = PeakOf(context, context.BlockFrames());
        // This gain ends the fade over the outgoing block and starts the one over the next, so it
        // is limited by the larger peak of the two. The unit's own gain is multiplied in first, so
        // that it counts towards the ceiling as well.
        const float gain = state.dynamics.Limit(state.dynamics.Follow(levelDb) * context.Gain().to,
                                                std::max(outgoingPeak, PeakOf(context, 0)));

        // The last gain was limited too, unless the unit was bypassed then or the ceiling has come down since.
        const float startGain = state.dynamics.UnderCeiling(std::exchange(state.appliedGain, gain), outgoingPeak);
        CrossFadeToOutputs(context, window, startGain, gain);
    }

    /// The first bypassed block fades from the last gain, as a processed one would; a processed block that follows
    /// fades back from under the ceiling.
    void ProcessBypassed(const Context& context) const override
    {
        Flush(context);
        // Storing 1 makes the fade happen once: after a gain of 0.5, the first bypassed block
        // fades from 0.5 to 1, and the next finds exactly 1 and takes the plain path.
        if (const float gain = std::exchange(context.UnitData().appliedGain, 1); gain != 1)
            CrossFadeToOutputs(context, CCompressorWindow(context), gain, 1);
        else
            ASignalBlockProcessorT::ProcessBypassed(context);
    }

    // Leaves appliedGain untouched, because ProcessBypassed calls this first and then still needs
    // the gain to fade from.
    void Flush(const Context& context) const override
    {
        context.UnitData().loudness.Clear();
        context.UnitData().dynamics.ReleasePeak();
    }

    // Energies are summed over the channels here. Whether they count as a sum or an average is
    // settled later, in CCompressorWindow::LevelDb.
    static float Energy(const Context& context, const CCompressorWindow& window)
    {
        float energy = 0;
        for (std::size_t port = 0; port < context.InputCount(); ++port)
            energy += WindowedEnergy(context.InputFrame(port), window.Whole());
        return energy;
    }

    /// The filter runs over the whole frame, but only the block that is about to go out is measured.
    static float WeightedEnergy(const Context& context, const CCompressorWindow& window)
    {
        const std::size_t channels = context.InputCount(), frames = context.BlockFrames();
        CScratch scratch = context.Scratch();
        std::array<const float*, kMaxChannels> inputs{};
        std::array<float*, kMaxChannels> weighted{};
        for (std::size_t port = 0; port < channels; ++port) {
            inputs[port] = context.InputFrame(port).data();
            weighted[port] = scratch.Take(2 * frames).data();
        }
        context.UnitData().loudness.Process(inputs, std::span(weighted).first(channels), 2 * frames);

        float energy = 0;
        // The first half of each weighted frame is the older block, the one that is going out.
        for (std::size_t port = 0; port < channels; ++port)
            energy += WindowedEnergy({weighted[port], frames}, window.Rising());
        return energy;
    }

    // The gains are computed once and shared by all channels, which keeps the balance between
    // them. They multiply the input of one block ago, and that is where the delay comes from.
    static void CrossFadeToOutputs(const Context& context, const CCompressorWindow& window, float from, float to)
    {
        const std::size_t frames = context.BlockFrames();
        CScratch scratch = context.Scratch();
        const std::span<float> gains = scratch.Take(frames), spare = scratch.Take(frames);
        window.CrossFade(from, to, gains);
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            const std::span<float> block = context.Output(port).Target(spare);
            Multiply(context.DelayedInput(port, frames), gains, block);
            context.Output(port).Write(block);
        }
    }
};

} // namespace

// No limit here depends on the layout, so the head is not used.
Result UserSettings::Validate(const SBPLayoutHead& /*head*/) const
{
    return DynamicsOf(*this).Validate("OrvaneXPE2::SBP::Compressor::UserSettings::Validate");
}

Common::CTypeInfo Describe(Common::Tag<CompressorSettings> tag)
{
    // DescribeCurve lists the five curve members itself, so only the added one is named here.
    return DescribeCurve(tag, u"OrvaneXPE2::SBP::Compressor::CompressorSettings",
                         std::pair(u"bChanAvgLevel", &CompressorSettings::bChanAvgLevel));
}

Common::CTypeInfo Describe(Common::Tag<NoiseGateSettings> tag)
{
    return DescribeGate(tag, u"OrvaneXPE2::SBP::Compressor::NoiseGateSettings");
}

Common::CTypeInfo Describe(Common::Tag<LimiterSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::Compressor::LimiterSettings",
                         {{u"fLinLevel", &LimiterSettings::fLinLevel}});
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::Compressor::UserSettings",
                         {{u"compressor", &UserSettings::compressor},
                          {u"noiseGate", &UserSettings::noiseGate},
                          {u"limiter", &UserSettings::limiter},
                          {u"bUseLoudness", &UserSettings::bUseLoudness}});
}

const ASignalBlockProcessor& GetProcessor()
{
    // One constant object can serve all units, since what changes is reached through the context.
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::Compressor
