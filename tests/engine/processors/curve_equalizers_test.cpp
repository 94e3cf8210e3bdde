/*
 * Plays noise and impulses through Clarity and ParametricEQ, each alone in a test engine, and
 * compares the output with computed references. Clarity is held against short-time spectra scaled
 * bin by bin, ParametricEQ against direct convolution with taps derived from the curve that the
 * unit reports. Where an engine is used again, its old audio is flushed or played out first, while
 * the unit's gain stays in force and appears in the expected values.
 */
#include "engine/processors/filters/clarity.h"
#include "engine/processors/filters/parametric_eq.h"
#include "tests/engine/test_engine.h"
#include "tests/support/reference_dft.h"

namespace OrvaneXPE2::SBP {
namespace {

using namespace Testing;

constexpr std::size_t kBlock = 512;

Signal ClarityReference(const Signal& input, const Clarity::UserSettings& settings, double rate, double unitGain)
{
    const double low = settings.fLowCutoff, high = settings.fHighCutoff;
    std::vector<Complexes> spectra = ShortTimeSpectra(input, kBlock);
    for (std::size_t bin = 0; bin <= kBlock; ++bin) {
        const double hz = static_cast<double>(bin) * rate / (2 * kBlock);
        // The gain is linear in dB over the logarithm of frequency: with a voice gain of -9 and a
        // high gain of 12, 750 Hz in a band from 375 to 1500 Hz has a rise of 0.5 and gets -3 dB.
        // Equal cutoffs would divide by log(1) = 0, so they take a rise of 0.
        const double rise = high > low ? std::log(hz / low) / std::log(high / low) : 0;
        const double gainDb = hz >= low && hz <= high ? settings.fVoiceGain + settings.fHighGain * rise : 0;
        for (Complexes& spectrum : spectra)
            spectrum[bin] *= unitGain * std::pow(10, gainDb / 20);
    }
    return Resynthesized(spectra);
}

TEST(Clarity, FollowsItsCurveThroughChangesOfSettingsAndRate)
{
    // Bins lie on 375 and 1500 Hz at 48000 Hz.
    const Clarity::UserSettings cases[] = {
        {375, 1500, -9, 12}, {1500, 1500, 6, 6}, {30000, 40000, 6, 6}, {1, 1e6f, 3, -20}, {}};
    const Channels input = NoiseChannels(2, 8 * kBlock);
    const CTestEngine engine(OneSpectralUnit(EProcessorKind::ForwardWindowed, EProcessorKind::Clarity));
    const auto errorDb = [&](const Clarity::UserSettings& settings, double rate, double gain) {
        engine->Flush();
        return ErrorDb(engine.Run(input)[1], ClarityReference(input[1], settings, rate, gain));
    };

    // No settings have been written yet, so this pins those that a new unit starts with.
    EXPECT_LT(errorDb({200, 8000, 6, 6}, 48000, 1), -110);
    ASSERT_OK(engine.Unit().SetGain(0.5f));
    // Covers edges that fall on bins, a band of one bin, a band above half the rate, which leaves
    // just the unit's gain, and one that leaves out bin 0 alone. The empty settings come last and
    // stay in the unit for the change of rate below.
    for (const Clarity::UserSettings& settings : cases) {
        ASSERT_OK(engine.Unit().WriteUserSettings(settings));
        EXPECT_LT(errorDb(settings, 48000, 0.5), -110) << settings.fLowCutoff;
    }
    ASSERT_OK(engine->ChangeFrequency(22050));
    EXPECT_LT(errorDb({}, 22050, 0.5), -110);
}

TEST(Clarity, RefusesCutoffsThatMakeNoBand)
{
    CLogCapture log;
    const CTestEngine engine(OneSpectralUnit(EProcessorKind::ForwardWindowed, EProcessorKind::Clarity));
    for (const Clarity::UserSettings settings : {Clarity::UserSettings{0}, {8001}, {NAN}, {200, NAN}})
        EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(settings), Result::InvalidParameter,
                                 "Invalid cut-off frequency"));
}

/// The taps for a curve: its magnitudes, and the phase from the Hilbert transform of their logarithms.
Signal TapsFor(std::span<const float> gains)
{
    Complexes bins;
    for (const double gain : gains)
        bins.emplace_back(-std::log(gain));
    // From here the imaginary parts serve as phases, and the magnitudes come from the gains again.
    // A curve of ones has logarithms and phases of 0, which makes its taps a single 1.
    bins = AnalyticSignal(bins);
    for (std::size_t bin = 0; bin < bins.size(); ++bin)
        bins[bin] = std::polar<double>(gains[bin], bins[bin].imag());
    const std::vector<double> taps = RealInverse(bins);
    return {taps.begin(), taps.end()};
}

TEST(ParametricEQ, ConvolvesWithTheResponseOfTheCurveThatItReports)
{
    for (const std::uint32_t block : {4, 512}) {
        const CTestEngine engine(OneSpectralUnit(EProcessorKind::ForwardOverlapSave, EProcessorKind::ParametricEQ),
                                 {.blockFrames = block});
        const Channels input = NoiseChannels(2, 6 * block);
        EXPECT_LT(ErrorDb(engine.Run(input)[0], Delayed(input[0], block)), -120);

        engine->Flush();
        ASSERT_OK(engine.Unit().SetGain(2));
        // The points are out of order and one lies above half the rate. The reference needs no
        // rule for either, as it reads back the curve that the unit made of them; the next test
        // checks that a curve meets its points.
        ASSERT_OK(engine.Unit().WriteUserSettings(
            ParametricEQ::UserSettings{{{6000, -40}, {750, 12}, {12000, 20}, {30000, -3}}}));
        const Signal output = engine.Run(input)[1];
        const Signal taps = TapsFor(engine.Unit().ReadUserSettings<ParametricEQ::UserSettings>()->gainCurve);
        ASSERT_EQ(taps.size(), block);
        EXPECT_LT(ErrorDb(output, Delayed(Convolved(input[1], taps), block, 2)), -110) << block;

        engine->Flush();
        // No points means a flat curve, but the gain of 2 still applies.
        ASSERT_OK(engine.Unit().WriteUserSettings(ParametricEQ::UserSettings{.userGains = {}}));
        EXPECT_LT(ErrorDb(engine.Run(input)[0], Delayed(input[0], block, 2)), -120);
    }
}

TEST(ParametricEQ, MeetsItsPointsAndCallsBackOncePerChange)
{
    struct Listener {
        int calls = 0;
        std::uint64_t count = 0;
    } listener;
    const CTestEngine engine(OneSpectralUnit(EProcessorKind::ForwardOverlapSave, EProcessorKind::ParametricEQ),
                             {0x1, 0x1}, &listener);
    // With 512 taps, bins lie 93.75 Hz apart at 48000 Hz: the points are bins 16, 32 and 48, and
    // 2250 Hz is bin 24. The response can therefore be compared with the curve directly.
    ParametricEQ::UserSettings settings{{{1500, 12}, {3000, 0}, {4500, -12}}};
    settings.curveCallback = [](void* context, const float* /*gains*/, std::uint64_t count) {
        auto& heard = *static_cast<Listener*>(context);
        heard = {heard.calls + 1, count};
    };

    // Half-way between two points, a slope at one of them adds an eighth of the fall that it would make over the span.
    for (const auto& [mode, halfWayDb] :
         {std::pair{ParametricEQ::ECurveMode::Smooth, 7.5}, std::pair{ParametricEQ::ECurveMode::Flat, 6.0}}) {
        // Smooth gives 3000 Hz the slope through its neighbours, -12 dB a span, hence 6 + 12 / 8 =
        // 7.5 dB at 2250 Hz. Flat gives the mean, 6 dB.
        settings.eCurveMode = mode;
        ASSERT_OK(engine.Unit().WriteUserSettings(settings));
        engine.Run({Signal(4 * kBlock)}); // the old curve fades out
        const Signal response = engine.Run({Impulse(4 * kBlock)})[0];
        for (const auto& [hz, gainDb] : {std::pair{1500, 12.0}, {2250, halfWayDb}, {3000, 0.0}, {4500, -12.0}})
            EXPECT_NEAR(ToDb(std::abs(ResponseAt(response, hz, 48000))), gainDb, 0.01) << hz;
    }
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(listener.count, kBlock / 2 + 1);
}

TEST(ParametricEQ, RefusesBadPoints)
{
    using Points = std::vector<ParametricEQ::UserGain>;
    // Some cases break two rules, which fixes the order of the checks: four default points share a
    // frequency but are refused for their number, and a frequency of 0 is reported before the
    // repeated 50.
    const std::pair<Points, const char*> cases[] = {{Points(4), "Too many points"},
                                                    {{{50}, {50}, {0}}, "0.000000 is not a valid frequency"},
                                                    {{{50}, {NAN}}, "is not a valid frequency"},
                                                    {{{50}, {60}, {50}}, "frequency 50.000000 appears more than once"},
                                                    {{{50, NAN}}, "is not a valid gain"},
                                                    {{{50}, {60, -INFINITY}}, "is not a valid gain"}};
    CLogCapture log;
    const ParametricEQ::StaticSettings statics{.nMaxPoints = 3};
    const CTestEngine engine(
        OneSpectralUnit(EProcessorKind::ForwardOverlapSave, EProcessorKind::ParametricEQ, &statics));
    for (const auto& [points, message] : cases)
        EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(ParametricEQ::UserSettings{points}),
                                 Result::InvalidParameter, message));
}

} // namespace
} // namespace OrvaneXPE2::SBP
