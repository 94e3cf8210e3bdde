/*
 * Bends the waveform of overlapping frames of two blocks, then compresses, gates and limits the
 * result with one gain for all channels. Each frame is bent and measured before it is windowed,
 * scaled and overlapped with the tail of the frame before. The state beside the tails is common to
 * the channels: the dynamics, and the peak that tells whether old tails still fit under the
 * ceiling. A bypassed block leaves tails from which processing can fade in again.
 */
#include "engine/processors/dynamics/vbb_compressor.h"

#include "engine/framework/processor_template.h"
#include "engine/processors/dynamics/compressor_window.h"
#include "engine/processors/dynamics/dynamics.h"
#include "foundation/signal/decibels.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2::SBP::VBBCompressor {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties = kDynamicsProperties;

/// The power series of (1 - e^-y) / (1 - e^-1), over y. As a gain on the frame it needs no division to restore the
/// level.
constexpr std::array kBendingGain = {1.582f, -0.791f, 0.2637f, -0.0659f, 0.0132f, -0.0022f, 0.0003f};

// Serves both Validate and Configure, so what is checked is what runs. A ceiling of 0 stays 0
// under the margin, and the limiter stays off.
DynamicsSettings DynamicsOf(const UserSettings& settings)
{
    constexpr float kRoundingMargin = 1 - 0x1p-21f; // what windowing and overlapping may add to a sample
    return {settings.compressor, settings.noiseGate, {settings.limiter.fLinLevel * kRoundingMargin}};
}

struct UnitInstanceData {
    // Nothing in here belongs to a single channel, so a plain copy fits any set of channels.
    void Inherit(const UnitInstanceData& previous) { *this = previous; }

    void Configure(const UserSettings& settings, const SBPAudioSpecs& specs)
    {
        normalRms = DbToLinearFloored(settings.vbb.fNormdB);
        floorGain = DbToLinearFloored(settings.vbb.fFloordB);
        dynamics.Configure(DynamicsOf(settings), specs);
    }

    void Bend(std::span<const float> frame, std::span<float> bent) const
    {
        // The floor keeps silence from dividing by 0. A NaN passes through this max, as it is the
        // first argument, and is caught below.
        const float meanSquare = std::max(SumOfSquares(frame) / static_cast<float>(frame.size()), kAmplitudeFloor);
        // A level that is not a number, or beyond any float, would bend the frame into garbage.
        const float normalisation = normalRms / std::sqrt(meanSquare);
        // Frames quieter than normalRms * floorGain are not brought up. With 0.1 and 0.01 the
        // limit is an RMS of 0.001, where the normalisation would be 100.
        const bool isKept = std::isfinite(normalisation) && !(normalisation * floorGain > 1);
        Scale(frame, isKept ? normalisation : 1, bent);
        // The buffer holds the normalised samples before this line and their gains after it. A
        // sample near 0 gets 1.582, one at 1 gets about 1, and one at -1 about 2.718, so the two
        // signs are bent differently. The frame is needed once more below, so it must not share
        // memory with the result.
        Polynomial(bent, kBendingGain, bent);
        Multiply(frame, bent, bent);
    }

    float normalRms = 1;
    float floorGain = 1;
    CDynamics dynamics;
    float tailPeak = 0; ///< of the tails, before their window
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::VBBCompressor::CProcessor::ValidateSpecs",
                                            u"VBBCompressor");
        return Result::Ok;
    }

    // The history makes the first half of a frame, and the tail keeps the second half of the last
    // one until the next block.
    std::size_t GetHistoryLength(const SBPLayout& layout) const override { return layout.BlockFrames(); }
    std::size_t GetTailLength(const SBPLayout& layout) const override { return layout.BlockFrames(); }
    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(layout.inputs.count, 2 * layout.BlockFrames());
    }
    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        CCompressorWindow::Declare(layout, needs);
    }

    void Reset(const Context& context) const override
    {
        context.UnitData().Configure(context.Settings(), context.Specs());
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        if (context.TakeSettingsChange())
            Reset(context);

        const std::size_t channels = context.InputCount(), length = 2 * context.BlockFrames();
        CScratch scratch = context.Scratch();
        std::array<std::span<float>, kMaxChannels> frames;
        float energy = 0, peak = 0;
        // A loop of its own, because the gain depends on the energy and the peak of all channels
        // and is not known until the last one is bent.
        for (std::size_t port = 0; port < channels; ++port) {
            frames[port] = scratch.Take(length);
            state.Bend(context.InputFrame(port), frames[port]);
            energy += SumOfSquares(frames[port]);
            peak = std::max(peak, MaxAbs(frames[port]));
        }
        // The mean power per sample and channel, so the level does not rise with the number of
        // channels.
        const float levelDb = PowerToDbFloored(energy / static_cast<float>(length * channels));
        const float gain = state.dynamics.Limit(state.dynamics.Follow(levelDb) * context.Gain().to, peak);

        // 1, unless the tails are from a bypassed block or the ceiling has come down since.
        const float tailGain = state.dynamics.UnderCeiling(1, std::exchange(state.tailPeak, peak * std::abs(gain)));
        const CCompressorWindow window(context);
        for (std::size_t port = 0; port < channels; ++port) {
            Scale(context.Tail(port), tailGain, context.Tail(port));
            // The window comes after the measurements, so the peak is that of the full frame and
            // holds for whatever weight the window gives a sample.
            Multiply(frames[port], window.Whole(), frames[port]);
            Scale(frames[port], gain, frames[port]);
            context.Output(port).OverlapAdd(frames[port], context.Tail(port));
        }
    }

    void ProcessBypassed(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        // Comes first, as the peak gathered below must start from 0.
        Flush(context);
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            // The input under the falling half stands in for the tail of a processed frame. If the
            // next block is processed, its rising half completes a cross-fade from the plain
            // signal.
            Multiply(context.Input(port), CCompressorWindow(context).Falling(), context.Tail(port));
            state.tailPeak = std::max(state.tailPeak, MaxAbs(context.Input(port)));
        }
        ASignalBlockProcessorT::ProcessBypassed(context);
    }

    // The smoothed gain stays. A tail peak of 0 makes the next tail gain 1.
    void Flush(const Context& context) const override
    {
        context.UnitData().dynamics.ReleasePeak();
        context.UnitData().tailPeak = 0;
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& /*head*/) const
{
    // The margin is positive and does not change the sign of the ceiling, so it does not affect
    // the verdict.
    return DynamicsOf(*this).Validate("OrvaneXPE2::SBP::VBBCompressor::UserSettings::Validate");
}

Common::CTypeInfo Describe(Common::Tag<VBBSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::VBBCompressor::VBBSettings",
                         {{u"fNormdB", &VBBSettings::fNormdB}, {u"fFloordB", &VBBSettings::fFloordB}});
}

Common::CTypeInfo Describe(Common::Tag<CompressorSettings> tag)
{
    return DescribeCurve(tag, u"OrvaneXPE2::SBP::VBBCompressor::CompressorSettings");
}

Common::CTypeInfo Describe(Common::Tag<NoiseGateSettings> tag)
{
    return DescribeGate(tag, u"OrvaneXPE2::SBP::VBBCompressor::NoiseGateSettings");
}

Common::CTypeInfo Describe(Common::Tag<LimiterSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::VBBCompressor::LimiterSettings",
                         {{u"fLinLevel", &LimiterSettings::fLinLevel}});
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::VBBCompressor::UserSettings",
                         {{u"vbb", &UserSettings::vbb},
                          {u"compressor", &UserSettings::compressor},
                          {u"noiseGate", &UserSettings::noiseGate},
                          {u"limiter", &UserSettings::limiter}});
}

const ASignalBlockProcessor& GetProcessor()
{
    // One constant object can serve all callers, as what changes lives in the context's unit data.
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::VBBCompressor
