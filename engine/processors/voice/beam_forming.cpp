/*
 * Scales the second microphone's spectrum, bin by bin, by a real gain derived from the phase
 * between the two microphones. Process windows and transforms the second signal and its difference
 * from the first, Follow turns both into gains, and the inverse transform is overlap-added into
 * the output. What lasts from block to block sits in UnitInstanceData and the tail, while the
 * processor itself holds no state. Until Reset has set the steering, Follow gives zero gains.
 */
#include "engine/processors/voice/beam_forming.h"

#include "engine/framework/period.h"
#include "engine/framework/processor_template.h"
#include "foundation/signal/decibels.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <limits>

namespace OrvaneXPE2::SBP::BeamForming {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties{
    .appliesGain = true, .usesDeclaredMasks = true, .input = kSig_Wave, .output = kSig_Wave};

/// out = numerator / power, with the power kept above its floor.
void DivideByPower(std::span<const float> numerator, std::span<const float> power, std::span<float> out)
{
    // The floored power goes into out first, so out may be power itself but not numerator, which
    // would be lost before the division.
    Clamp(power, kPowerFloor, std::numeric_limits<float>::max(), out);
    Divide(numerator, out, out);
}

/// The gain is real, so that one value a bin is enough for all of it. The outer two bins have no phase to go by:
/// their steering, and so their gain, stays 0.
struct UnitInstanceData {
    // Every array starts at zero. The others are copied from steering, so steering has to stay
    // declared ahead of them.
    explicit UnitInstanceData(const SBPLayout& layout)
        : steering(layout.BlockFrames() + 1), cross(steering), power(steering), numerator(steering),
          denominator(steering)
    {}

    /// The arrays are of the same length, so that copying allocates nothing.
    void Inherit(const UnitInstanceData& previous) { *this = previous; }

    /// Per bin, the reciprocal of the phase that sound takes to cover twice the distance.
    void Steer(double distanceM, const SBPAudioSpecs& specs)
    {
        constexpr double kSpeedOfSound = 343.2;
        // Bins lie half of uAudioFrequency / nBlockFrames apart, and doubling the distance cancels
        // that half. With 0.04 m, 48000 Hz and 512 frames, step is about 23.56, so bin 1 gets
        // 343.2 / 23.56 = 14.57 and bin 10 gets 1.457.
        const double step =
            2 * std::numbers::pi * distanceM * specs.uAudioFrequency / static_cast<double>(specs.nBlockFrames);
        for (std::size_t bin = 1; bin + 1 < steering.size(); ++bin)
            steering[bin] =
                static_cast<float>(kSpeedOfSound / std::max<double>(static_cast<double>(bin) * step, kPowerFloor));
    }

    /// From the packed spectra of the second microphone and of its difference from the first, a gain for each bin.
    void Follow(std::span<const float> second, std::span<const float> difference, std::span<float> gains)
    {
        // The packed spectrum has one pair fewer than there are bins, so the loop below does not
        // reach the last gain.
        gains.back() = 0;
        // The bracket is the imaginary part of the second spectrum times the conjugate of the
        // difference. Sound that reaches both microphones at once leaves no difference and gives
        // 0; the opposite direction flips the sign.
        for (std::size_t bin = 0, re = 0, im = 1; re < second.size(); ++bin, re += 2, im += 2)
            gains[bin] = steering[bin] * (second[im] * difference[re] - second[re] * difference[im]);
        Smooth(gains, firstCoef, cross);
        // From here gains is scratch space, as its cross terms are already in cross.
        PowerSpectrum(second, gains);
        Smooth(gains, firstCoef, power);

        // Smoothed once more, weighted by the power, so that loud blocks decide.
        DivideByPower(cross, power, gains);
        // Sound from the opposite direction has a negative ratio, which becomes 0 here.
        Clamp(gains, 0, 1, gains);
        Multiply(gains, power, gains);
        // Ratios of 0.8 at power 100 and 0.2 at power 1, averaged equally, end up as 80.2 / 101,
        // about 0.79, where a plain mean would give 0.5.
        Smooth(gains, secondCoef, numerator);
        Smooth(power, secondCoef, denominator);
        DivideByPower(numerator, denominator, gains);
    }

    Common::AlignedVector<float> steering;
    Common::AlignedVector<float> cross;
    Common::AlignedVector<float> power;
    Common::AlignedVector<float> numerator;
    Common::AlignedVector<float> denominator;
    float firstCoef = 1;
    float secondCoef = 1;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        // Process reads inputs 0 and 1 and writes output 0 without a check of its own, so other
        // counts have to be refused here.
        if (layout.inputs.count != 2 || layout.outputs.count != 1 || !layout.HasWidths(kWaveWidth, kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::BeamForming::CProcessor::ValidateSpecs", u"BeamForming");
        return Result::Ok;
    }

    // A frame spans two blocks: the history supplies its older half, and the tail carries the
    // later half of each result into the next block.
    std::size_t GetHistoryLength(const SBPLayout& layout) const override { return layout.BlockFrames(); }
    std::size_t GetTailLength(const SBPLayout& layout) const override { return layout.BlockFrames(); }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        // One frame for each of the three spans that Process takes; a further Take there needs a
        // higher count here.
        return CScratch::Size(3, 2 * layout.BlockFrames());
    }

    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        for (const ETable kind : {ETable::RealFft, ETable::SineWindow})
            needs.Add(kind, layout.specs.FrameOrder());
    }

    void Reset(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        state.firstCoef = ComputeTimeConstantCoef(context.Settings().fSmoothT1, context.Specs());
        state.secondCoef = ComputeTimeConstantCoef(context.Settings().fSmoothT2, context.Specs());
        state.Steer(context.Settings().fMicDist, context.Specs());
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        if (context.TakeSettingsChange())
            Reset(context); // which keeps what the smoothing has found

        CSharedTables& tables = context.Tables();
        const std::span<const float> window = tables.Table(ETable::SineWindow, context.Specs().FrameOrder());
        CScratch scratch = context.Scratch();
        const std::span<float> second = scratch.Take(window.size());
        const std::span<float> difference = scratch.Take(window.size());
        const std::span<float> gains = scratch.Take(window.size());

        Multiply(context.InputFrame(1), window, second);
        tables.Forward(second, second);
        Subtract(context.InputFrame(1), context.InputFrame(0), difference);
        Multiply(difference, window, difference);
        tables.Forward(difference, difference);

        // Follow fills one gain per bin. The rest of the span is room for ExpandGainsToPerm to
        // spread them in place over real and imaginary parts.
        state.Follow(second, difference, gains.first(context.BlockFrames() + 1));
        ExpandGainsToPerm(gains);
        Multiply(second, gains, second);

        tables.Inverse(second, second);
        // The squares of a sine window half a frame apart add up to 1, so windowing a second time
        // lets the overlapping halves join without a ripple.
        Multiply(second, window, second);
        context.Output(0).OverlapAdd(second, context.Tail(0));
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& /*head*/) const
{
    // NaN fails each of these comparisons, so it is refused just as 0 and negative values are.
    if (fMicDist > 0 && fSmoothT1 > 0 && fSmoothT2 > 0)
        return Result::Ok;
    return ReportError("OrvaneXPE2::SBP::BeamForming::UserSettings::Validate", Result::InvalidParameter,
                       u"Invalid Beam Forming settings");
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::BeamForming::UserSettings",
                         {{u"fMicDist", &UserSettings::fMicDist},
                          {u"fSmoothT1", &UserSettings::fSmoothT1},
                          {u"fSmoothT2", &UserSettings::fSmoothT2}});
}

const ASignalBlockProcessor& GetProcessor()
{
    // One constant instance can serve every unit, because the methods keep their state in the
    // context.
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::BeamForming
