/*
 * Multiplies each channel's spectrum by one gain curve that is 1 outside a band and rises inside
 * it. The curve depends only on the settings, the rate and the spectrum's length, so it is drawn
 * on a reset or a settings change and shared by all channels. Process redraws it before it touches
 * the first port, so that all channels of a block get the same curve.
 */
#include "engine/processors/filters/clarity.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/decibels.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2::SBP::Clarity {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties{
    .appliesGain = true, .input = kSig_FreqReal, .output = kSig_FreqReal, .canBypass = true};

/// Fills `curve` with a gain for each value of a packed spectrum.
void DrawCurve(const UserSettings& settings, std::uint32_t rate, std::span<float> curve)
{
    // A frame of N samples has N / 2 + 1 frequencies, from 0 to half the rate. `bins` first holds
    // these in Hz and is then turned into gains in place.
    const std::span<float> bins = curve.first(curve.size() / 2 + 1);
    const float spacingHz = static_cast<float>(rate) / static_cast<float>(curve.size());
    for (std::size_t bin = 0; bin < bins.size(); ++bin)
        bins[bin] = static_cast<float>(bin) * spacingHz;
    // The binary searches need the frequencies in ascending order, so they come before any value
    // is overwritten. Both cut-offs are inclusive. At 48000 Hz and 1024 values the spacing is
    // 46.875 Hz, and 200 to 8000 Hz covers bins 5 to 170. The band may be empty; the two fills
    // below then meet and cover everything.
    const std::span<float> band(std::ranges::lower_bound(bins, settings.fLowCutoff),
                                std::ranges::upper_bound(bins, settings.fHighCutoff));

    // A band of one frequency has no slope, and gets the voice gain.
    const double logWidth = std::log(double{settings.fHighCutoff} / settings.fLowCutoff);
    const float slopeDb = logWidth > 0 ? static_cast<float>(settings.fHighGain / logWidth) : 0;
    // The gain in dB is fVoiceGain + slopeDb * ln(f / fLowCutoff). With the default settings the
    // slope is 6 / ln(40), about 1.63, which gives 6 dB at 200 Hz, 9 dB near 1265 Hz and 12 dB at
    // 8000 Hz. The logarithm never meets 0, because a positive low cut-off keeps the 0 Hz bin out
    // of the band.
    Scale(band, 1 / settings.fLowCutoff, band);
    Log(band, band);
    ScaleAndOffset(band, slopeDb, settings.fVoiceGain, band);
    DbToLinear(band, band);

    // The bins on either side still hold frequencies in Hz, which would otherwise be used as
    // gains.
    std::fill(bins.data(), band.data(), 1.0f);
    std::fill(band.data() + band.size(), bins.data() + bins.size(), 1.0f);
    // Comes last, as it spreads the finished N / 2 + 1 gains over all N values of the curve.
    ExpandGainsToPerm(curve);
}

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout) : curve(layout.InputLength()) {}

    Common::AlignedVector<float> curve;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (!layout.IsOneToOne(kSpectrumWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::Clarity::CProcessor::ValidateSpecs", u"Clarity");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(1, layout.InputLength());
    }

    void Reset(const Context& context) const override
    {
        DrawCurve(context.Settings(), context.Specs().uAudioFrequency, context.UnitData().curve);
    }

    void Process(const Context& context) const override
    {
        const UnitInstanceData& state = context.UnitData();
        if (context.TakeSettingsChange())
            Reset(context);

        const std::span<float> spare = context.Scratch().Take(state.curve.size());
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            const std::span<float> product = context.Output(port).Target(spare);
            Multiply(context.Input(port), state.curve, product);
            context.Output(port).Write(product, context.Gain());
        }
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& /*head*/) const
{
    // Equal cut-offs are allowed, and DrawCurve handles them apart. The comparisons also refuse
    // NaN cut-offs.
    if (fLowCutoff > 0 && fLowCutoff <= fHighCutoff)
        return Result::Ok;
    return ReportError("OrvaneXPE2::SBP::Clarity::UserSettings::Validate", Result::InvalidParameter,
                       u"Invalid cut-off frequency");
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::Clarity::UserSettings",
                         {{u"fLowCutoff", &UserSettings::fLowCutoff},
                          {u"fHighCutoff", &UserSettings::fHighCutoff},
                          {u"fVoiceGain", &UserSettings::fVoiceGain},
                          {u"fHighGain", &UserSettings::fHighGain}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::Clarity
