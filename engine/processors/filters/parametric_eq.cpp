/*
 * Turns frequency and gain points into the spectrum of one filter and multiplies every input
 * spectrum by it. Design does the costly part: it interpolates the points to one gain per bin,
 * derives a phase, goes to the time domain to append zeros, and returns to the frequency domain.
 * Reset runs it, and so does Process when the settings have changed; other blocks only multiply.
 * The filter lives in the unit's data and the processor object holds no state.
 */
#include "engine/processors/filters/parametric_eq.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/decibels.h"
#include "foundation/signal/gain_curve.h"
#include "foundation/signal/hilbert.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2::SBP::ParametricEQ {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties{
    .appliesGain = true, .input = kSig_FreqReal, .output = kSig_FreqReal, .canBypass = true};

// Without static settings the struct's defaults hold, so the limit is 1024. Validate and the
// unit's point buffer both take it from here and must agree.
std::size_t MaxPoints(const SBPLayoutHead& head)
{
    const auto* statics = head.Static<StaticSettings>();
    return (statics ? *statics : StaticSettings{}).nMaxPoints;
}

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout)
        : gains(layout.BlockFrames() / 2 + 1), filter(layout.InputLength()), hilbert(gains.size()),
          hilbertWork(hilbert.WorkSize())
    {
        // Settings that pass Validate have no more points than this, so DrawCurve can refill the
        // vector without allocating, even when Process calls for a new design.
        points.reserve(MaxPoints(layout));
    }

    void DrawCurve(const UserSettings& settings, const SBPAudioSpecs& specs, std::span<float> curveDb)
    {
        // Bin k lies at k * rate / block frames. With 512 frames at 48000 Hz a point at 12000 Hz
        // lands on bin 128, and the last of the 257 bins is 24000 Hz.
        const float binsPerHz = static_cast<float>(specs.nBlockFrames) / static_cast<float>(specs.uAudioFrequency);
        points.clear();
        for (const UserGain& point : settings.userGains)
            points.push_back({point.fFrequency * binsPerHz, point.fGaindB});
        InterpolateGainCurve(points, curveDb, settings.eCurveMode == ECurveMode::Flat);
        DbToLinear(curveDb, gains);
    }

    /// The packed spectrum with the curve's gains. Its phase is the Hilbert transform of the attenuation in nepers,
    /// which gathers the response near its start. `curveDb` is used up.
    void AddPhase(std::span<float> curveDb, std::span<float> scratch, std::span<float> spectrum)
    {
        const std::span<float> phase = curveDb;
        Scale(curveDb, static_cast<float>(-kNepersPerDb), phase);
        hilbert.Transform(phase, phase, hilbertWork);

        // The cosines reuse the phase's storage, so the sines must be taken first, from the
        // unshifted phase; the cosine then comes as sin(x + pi/2).
        const std::span<float> sines = scratch, cosines = phase;
        Sin(phase, sines);
        ScaleAndOffset(phase, 1, std::numbers::pi_v<float> / 2, phase);
        Sin(phase, cosines);
        // The last bin stays out of the loop because its real part belongs in slot 1. With a block
        // of 8 there are 5 gains: bins 0 to 3 fill slots 0 to 7, and bin 4 then replaces the sine
        // part of bin 0.
        for (std::size_t bin = 0; bin + 1 < gains.size(); ++bin) {
            spectrum[2 * bin] = gains[bin] * cosines[bin];
            spectrum[2 * bin + 1] = gains[bin] * sines[bin];
        }
        spectrum[1] = gains.back() * cosines.back();
    }

    std::vector<GainPoint> points;
    Common::AlignedVector<float> gains;
    Common::AlignedVector<float> filter;
    CHilbert hilbert;
    Common::AlignedVector<float> hilbertWork;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        constexpr std::string_view kContext = "OrvaneXPE2::SBP::ParametricEQ::CProcessor::ValidateSpecs";
        if (!layout.IsOneToOne(kSpectrumWidth))
            return ReportIncompatibleLayout(kContext, u"ParametricEQ");
        return ValidateTableOrder(kContext, layout.specs.FrameOrder());
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        // Process takes one buffer as long as a spectrum, Design two with a value per bin. Design
        // is finished before the first product, so the larger need covers both.
        return std::max(CScratch::Size(1, layout.InputLength()), CScratch::Size(2, layout.BlockFrames() / 2 + 1));
    }

    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        needs.Add(ETable::RealFft, layout.specs.FrameOrder() - 1);
        needs.Add(ETable::RealFft, layout.specs.FrameOrder());
    }

    // Process designs only when the settings have changed, so a unit gets its first filter here.
    void Reset(const Context& context) const override { Design(context); }

    void Process(const Context& context) const override
    {
        if (context.TakeSettingsChange())
            Design(context);

        const std::span<const float> filter = context.UnitData().filter;
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            const std::span<float> product = context.Output(port).Target(context.Scratch().Take(filter.size()));
            MultiplyPacked(context.Input(port), filter, product);
            context.Output(port).Write(product, context.Gain());
        }
    }

    static void Design(const Context& context)
    {
        UserSettings& settings = context.Settings();
        UnitInstanceData& state = context.UnitData();
        CScratch scratch = context.Scratch();
        const std::span<float> curveDb = scratch.Take(state.gains.size());
        // The taps are the front of the filter's own storage, so spectrum, impulse response and
        // padded result are all built in place.
        const std::span<float> taps = std::span(state.filter).first(context.BlockFrames());

        state.DrawCurve(settings, context.Specs(), curveDb);
        state.AddPhase(curveDb, scratch.Take(curveDb.size()), taps);
        context.Tables().Inverse(taps, taps);
        // Multiplying spectra convolves circularly, and the zeros leave room for the tail of the
        // response. They must be written on each design, since the last forward transform
        // overwrote them.
        Zero(std::span(state.filter).subspan(taps.size()));
        context.Tables().Forward(state.filter, state.filter);

        // The span shows the unit's own gains, so the next design changes what its reader sees.
        settings.gainCurve = state.gains;
        if (settings.curveCallback)
            settings.curveCallback(context.Layout().callbackContext, state.gains.data(), state.gains.size());
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::ParametricEQ::UserSettings::Validate";
    if (userGains.size() > MaxPoints(head))
        return ReportError(kContext, Result::InvalidParameter, u"Too many points");
    for (const UserGain& point : userGains) {
        // Written as a negation so that NaN is refused along with zero and negative values.
        if (!(point.fFrequency > 0))
            return ReportError(kContext, Result::InvalidParameter, u"%f is not a valid frequency", point.fFrequency);
        if (!std::isfinite(point.fGaindB)) // it would spread over the whole curve
            return ReportError(kContext, Result::InvalidParameter, u"%f is not a valid gain", point.fGaindB);
    }
    // Two points at one frequency would ask for two gains in one place. The comparison is exact,
    // and each point finds at least itself, hence the limit of 1.
    for (const UserGain& point : userGains) {
        if (std::ranges::count(userGains, point.fFrequency, &UserGain::fFrequency) > 1)
            return ReportError(kContext, Result::InvalidParameter, u"frequency %f appears more than once",
                               point.fFrequency);
    }
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<UserGain> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::ParametricEQ::UserGain",
                         {{u"fFrequency", &UserGain::fFrequency}, {u"fGaindB", &UserGain::fGaindB}});
}

Common::CTypeInfo Describe(Common::Tag<ECurveMode> tag)
{
    return DescribeEnum(tag, u"OrvaneXPE2::SBP::ParametricEQ::ECurveMode",
                        {{u"Smooth", ECurveMode::Smooth}, {u"Flat", ECurveMode::Flat}});
}

// Without `gainCurve`: a dump may come when the unit is out of use, and its curve gone.
Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::ParametricEQ::UserSettings",
                         {{u"userGains", &UserSettings::userGains},
                          {u"curveCallback", &UserSettings::curveCallback},
                          {u"eCurveMode", &UserSettings::eCurveMode}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::ParametricEQ
