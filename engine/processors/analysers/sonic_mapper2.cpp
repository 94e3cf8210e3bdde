/*
 * Mixes the input ports into an omnidirectional beam and two directional ones, and shows the
 * resulting intensity vectors as bars and a cursor. FormBeams feeds the field with each block,
 * while Analyse runs only when the cadence gives a turn. Analyse updates the vectors, converts
 * them to angles and powers, moves the level window if it is adaptive, draws both displays and
 * calls back. The window's top and the bars' display levels carry over from one analysis to the
 * next, until Reset starts them again.
 */
#include "engine/processors/analysers/sonic_mapper2.h"

#include "engine/framework/processor_template.h"
#include "engine/processors/analysers/intensity_field.h"
#include "foundation/signal/decibels.h"
#include "foundation/signal/vector_ops.h"

#include <cmath>

namespace OrvaneXPE2::SBP::SonicMapper2 {
namespace {

using namespace SignalPrimitives;

constexpr float kPi = std::numbers::pi_v<float>;

// With the default reference of 94 dB, full scale lies at 114 dB.
float FullScaleDb(const DynamicRangeSettings& range)
{
    return range.fReferencedB + 20;
}

/// Shows the powers within a window of levels as 0..1.
class CLevelMapping {
public:
    // Both ends are converted once to the unit of the scaling, so Map interpolates linearly in
    // that unit. For a window of 54 to 114 dB, a power of 84 dB maps to 0.5 in Decibels, about
    // 0.03 in Amplitude and about 0.001 in Power. A range of 0 dB would make the ends equal and
    // Map divide by 0.
    CLevelMapping(EScaling scaling, float topDb, float rangeDb)
        : m_scaling(scaling), m_low(FromDb(topDb - rangeDb)), m_high(FromDb(topDb))
    {}

    float Map(float power) const { return LimitToUnit((FromPower(power) - m_low) / (m_high - m_low)); }

private:
    float FromDb(float db) const
    {
        if (m_scaling == EScaling::Decibels)
            return db;
        return m_scaling == EScaling::Amplitude ? DbToLinear(db) : DbToPower(db);
    }

    float FromPower(float power) const
    {
        // The floor keeps the logarithm finite for a power of 0.
        if (m_scaling == EScaling::Decibels)
            return 10 * std::log10(power + kPowerFloor);
        return m_scaling == EScaling::Amplitude ? std::sqrt(power) : power;
    }

    EScaling m_scaling;
    float m_low;
    float m_high;
};

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout)
        : field(layout.BlockFrames() + 1), barOfBin(layout.BlockFrames() + 1),
          bars(layout.Static<StaticSettings>()->nMaxBars)
    {}

    // Carries over only the smoothed field; Reset sets the speakers, cadence, gains, window and
    // bars. The field brings its own number of bins, so both units need the same block length.
    void Inherit(const UnitInstanceData& previous) { field = previous.field; }

    CIntensityField field;
    std::vector<std::uint32_t> barOfBin;
    std::vector<BarRecord> bars;
    SpeakerDirections speakers;
    CAnalysisCadence cadence;
    std::uint64_t lastAnalysisFrame = 0;
    float acousticCoef = 1;
    float beamGain = 0;
    // Stays at fStaticMaxdB in static mode; in adaptive mode it starts there and AdaptWindow moves
    // it.
    float windowTopDb = 0;
};

/// The direction and the directional power of each bin.
struct PolarBins {
    std::span<float> angles;
    std::span<float> powers;
};

class CProcessor final
    : public ASignalBlockProcessorT<ProcessorTraitsT<kRadarProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        return ValidateRadarSpecs<StaticSettings>("OrvaneXPE2::SBP::SonicMapper2::CProcessor::ValidateSpecs",
                                                  u"SonicMapper2", layout);
    }

    // The three beams of FormBeams set the size. Analyse starts on the scratch afresh once they
    // are done with, and needs only two arrays with a value per bin.
    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(3, layout.InputLength());
    }

    // The field is left alone, so its averages run on through a change of settings, whereas the
    // bars drop to 0. The next analysis counts its elapsed time from the restart of the clock.
    void Reset(const Context& context) const override
    {
        const GlobalSettings& global = context.Settings().globalSettings;
        UnitInstanceData& state = context.UnitData();
        state.speakers = LocateSpeakers(global.afChanAngles, context.Layout().inputs.mask);
        state.cadence = CAnalysisCadence(global.targetNotifInterval, context.Specs());
        state.lastAnalysisFrame = 0;
        state.acousticCoef = ComputeTimeConstantCoef(global.fAcousticSmoothTime, context.Specs());
        // Under a sine window, the powers of the bins add up to the signal's times the square of the block length.
        state.beamGain = DbToLinear(FullScaleDb(global.dynamicRange)) / static_cast<float>(context.BlockFrames());
        state.windowTopDb = global.dynamicRange.fStaticMaxdB;
        state.bars.assign(context.Settings().radarModeSettings.nBars, {});
    }

    void Process(const Context& context) const override
    {
        if (context.TakeSettingsChange())
            Reset(context);
        // Runs for each block, even without a turn to analyse, because acousticCoef is a step per
        // block and skipped blocks would be missing from the averages.
        FormBeams(context);
        if (context.UnitData().cadence.TakeTurn(context.Clock().SamplesSinceRestart()))
            Analyse(context);
    }

    static void FormBeams(const Context& context)
    {
        UnitInstanceData& state = context.UnitData();
        CScratch scratch = context.Scratch();
        std::array<std::span<float>, 3> beams;
        for (std::span<float>& beam : beams) {
            beam = scratch.Take(context.Layout().InputLength());
            Zero(beam);
        }
        const auto [omni, x, y] = beams;
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            if (context.Layout().inputs.IsMuted(port))
                continue;
            // Spectra are added here, not powers, so the phase between ports counts. The field
            // needs this to tell sound that travels from sound that only swings.
            AddScaled(context.Input(port), state.beamGain, omni);
            AddScaled(context.Input(port), state.beamGain * state.speakers[port].x, x);
            AddScaled(context.Input(port), state.beamGain * state.speakers[port].y, y);
        }
        state.field.AddBeams(omni, x, y, state.acousticCoef);
    }

    static void Analyse(const Context& context)
    {
        const GlobalSettings& global = context.Settings().globalSettings;
        UnitInstanceData& state = context.UnitData();
        const std::uint64_t now = context.Clock().SamplesSinceRestart();
        // The visual and release smoothing advance once per analysis, so their coefficients follow
        // the time since the last one: 1024 frames at 48000 Hz make a rate of 46.875 per second.
        // With no time elapsed the coefficient is 1, which avoids dividing by 0 and goes straight
        // to the target.
        const auto elapsedFrames = static_cast<float>(now - std::exchange(state.lastAnalysisFrame, now));
        const auto coefFor = [&](float timeSec) {
            const auto rate = static_cast<float>(context.Specs().uAudioFrequency);
            return elapsedFrames == 0 ? 1 : ComputeTimeConstantCoef(timeSec, rate / elapsedFrames);
        };

        // The end is exclusive, so 1 is added to keep the bin of uHiFreq within the band.
        state.field.UpdateVectors(context.Specs().NearestBin(global.enhancer.uLoFreq),
                                  context.Specs().NearestBin(global.enhancer.uHiFreq) + 1,
                                  coefFor(global.fVisualSmoothTime));
        CScratch scratch = context.Scratch();
        const PolarBins bins{scratch.Take(state.barOfBin.size()), scratch.Take(state.barOfBin.size())};
        Atan2(state.field.Y(), state.field.X(), bins.angles);
        Magnitude(state.field.X(), state.field.Y(), bins.powers);

        // The window must move before the drawing, as both displays read windowTopDb through
        // Mapping.
        if (global.dynamicRange.eDynRangeMode == EDynRangeMode::Adaptive)
            AdaptWindow(global.dynamicRange, Sum(bins.powers), coefFor(global.fMaxPowReleaseTime), state.windowTopDb);
        DrawRadar(context, bins);
        const CursorRecord cursor = DrawCursor(context, bins);
        context.Layout().Static<StaticSettings>()->notifCallback(context.Layout().callbackContext,
                                                                 {state.bars, {&cursor, 1}});
    }

    /// The top rises with the overall level at once, and is released towards it.
    static void AdaptWindow(const DynamicRangeSettings& range, float power, float releaseCoef, float& topDb)
    {
        const float target = power * DbToPower(range.fLevelOffsetdB);
        const float top = DbToPower(topDb);
        // The release interpolates powers, not decibels: with silence and a coefficient of 0.5, a
        // top of 114 dB falls to about 111 dB. The next line then holds it between 74 and 114 dB
        // for the default settings.
        const float nextDb = PowerToDbFloored(target < top ? std::lerp(top, target, releaseCoef) : target);
        topDb = std::min(std::max(nextDb, FullScaleDb(range) - range.fAdaptiveMaxdBRange), FullScaleDb(range));
    }

    static CLevelMapping Mapping(const Context& context, EScaling scaling)
    {
        return {scaling, context.UnitData().windowTopDb,
                context.Settings().globalSettings.dynamicRange.fDynamicRangedB};
    }

    // Both displays show the power that the whole circle would have if it were like their sector.

    static void DrawRadar(const Context& context, const PolarBins& bins)
    {
        const RadarModeSettings& radar = context.Settings().radarModeSettings;
        UnitInstanceData& state = context.UnitData();
        AssignBars(bins.angles, state.bars.size(), state.barOfBin);
        // Only fLevel is cleared, because Follow needs the previous fDisplayLevel.
        for (BarRecord& bar : state.bars)
            bar.fLevel = 0;
        for (std::size_t k = 0; k < bins.powers.size(); ++k)
            state.bars[state.barOfBin[k]].fLevel += bins.powers[k];

        const CLevelMapping mapping = Mapping(context, radar.eScaling);
        // The steps are per analysis: at an interval of 0.04 seconds, a rise time of 0.08 allows
        // 0.5 each time. Both times must be above 0.
        const DisplaySteps steps{.fall = state.cadence.IntervalSec() / radar.fPeakDesSmoothTime,
                                 .rise = state.cadence.IntervalSec() / radar.fPeakAscSmoothTime};
        for (BarRecord& bar : state.bars) {
            // Power spread evenly over 36 bars leaves 1/36 in each, and the factor brings each
            // back to the total. A single source within one bar thus reads 36 times its power
            // before it is limited.
            bar.fLevel = mapping.Map(static_cast<float>(state.bars.size()) * bar.fLevel);
            bar.fDisplayLevel = steps.Follow(bar.fDisplayLevel, bar.fLevel);
        }
    }

    static CursorRecord DrawCursor(const Context& context, const PolarBins& bins)
    {
        const CursorModeSettings& settings = context.Settings().cursorModeSettings;
        // Adding the vectors weights each direction by its directional power, so equal sources on
        // opposite sides cancel and leave the direction to the rest.
        const float x = Sum(context.UnitData().field.X());
        const float y = Sum(context.UnitData().field.Y());
        CursorRecord cursor;
        Atan2({&y, 1}, {&x, 1}, {&cursor.fDirection, 1});

        float power = 0;
        for (std::size_t k = 0; k < bins.powers.size(); ++k) {
            // Angles wrap at pi, so the shorter way round counts: 3.1 and -3.1 are 6.2 apart one
            // way, but only about 0.08 the other.
            const float apart = std::abs(bins.angles[k] - cursor.fDirection);
            if (std::min(apart, 2 * kPi - apart) <= settings.fAperture)
                power += bins.powers[k];
        }
        // The sector spans twice the aperture out of 2 pi, hence the factor pi / fAperture, which
        // is 24 by default. The aperture must be above 0.
        cursor.fLevel = Mapping(context, settings.eScaling).Map(kPi / settings.fAperture * power);
        return cursor;
    }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::SonicMapper2
