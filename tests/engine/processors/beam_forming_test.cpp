/*
 * Checks the BeamForming unit against a double-precision model and against tones from three
 * directions. Reference smooths a steered cross term and the second microphone's power in each
 * bin, then scales the second spectrum by their ratio; it adds no shift of its own for the
 * engine's delay. The last tests measure direction alone, on an engine first fed huge samples, and
 * try what the unit has to refuse.
 */
#include "engine/processors/voice/beam_forming.h"
#include "tests/engine/test_engine.h"
#include "tests/support/reference_dft.h"

namespace OrvaneXPE2::SBP::BeamForming {
namespace {

using namespace Testing;

constexpr std::size_t kBlock = 512;
constexpr double kRate = 48000;
constexpr double kSpeedOfSound = 343.2;
constexpr std::size_t kSecond = 94 * kBlock;

CTestEngine MakeEngine(ChannelMask inputs = 0x3)
{
    CDeclaratorBuilder graph(u"graph");
    graph.Stage(u"unit").Section(u"unit", EProcessorKind::BeamForming).Unit(u"unit", inputs, 0x1);
    return CTestEngine(graph, {inputs, 0x1});
}

Signal Reference(const Channels& input, const UserSettings& settings, std::size_t frames = kBlock, double rate = kRate)
{
    // The exponent counts the blocks in a smoothing time, so e^-3, about 5 % of an old value, is
    // left when that time has passed. For 0.05 s at 48 kHz that is 4.69 blocks and a coefficient
    // of 0.47.
    const double firstCoef = 1 - std::exp(-3 / (settings.fSmoothT1 * rate / double(frames)));
    const double secondCoef = 1 - std::exp(-3 / (settings.fSmoothT2 * rate / double(frames)));
    const std::vector<Complexes> first = ShortTimeSpectra(input[0], frames);
    std::vector<Complexes> spectra = ShortTimeSpectra(input[1], frames);
    for (std::size_t bin = 0; bin <= frames; ++bin) {
        const double x = static_cast<double>(bin) * rate / double(frames) * 2 * std::numbers::pi * settings.fMicDist;
        // Turns a short lag of the second microphone into a positive real part and a lead into a
        // negative one, which the clamp below makes zero. Both end bins get zero, since at bin 0
        // the division would be by zero.
        const std::complex<double> steering(0, bin % frames == 0 ? 0 : kSpeedOfSound / x);
        double cross = 0, power = 0, numerator = 0, denominator = 0;
        for (std::size_t block = 0; block < spectra.size(); ++block) {
            std::complex<double>& second = spectra[block][bin];
            cross = std::lerp(cross, (std::conj(second) * (second - first[block][bin]) * steering).real(), firstCoef);
            power = std::lerp(power, std::norm(second), firstCoef);
            numerator = std::lerp(numerator, power * std::clamp(cross / power, 0.0, 1.0), secondCoef);
            denominator = std::lerp(denominator, power, secondCoef);
            second *= numerator / denominator;
        }
    }
    return Resynthesized(spectra);
}

TEST(BeamForming, MatchesADoublePrecisionComputation)
{
    Channels input = NoiseChannels(2, 40 * kBlock);
    input[1] = Mixed(input[1], Delayed(input[0], 3));

    // The distance and the times apply from the next block, whether or not the unit is reset.
    const UserSettings settings{0.015f, 0.05f, 0.4f};
    for (const bool reset : {false, true}) {
        const CTestEngine engine = MakeEngine();
        ASSERT_OK(engine.Unit().WriteUserSettings(settings));
        if (reset)
            engine->Reset();
        EXPECT_LT(ErrorDb(engine.Run(input)[0], Reference(input, settings)), -100);
    }
}

TEST(BeamForming, SteersAndSmoothsForANewRateAndBlockSize)
{
    const UserSettings settings{0.03f, 0.2f, 0.05f};
    const CTestEngine engine = MakeEngine();
    ASSERT_OK(engine.Unit().WriteUserSettings(settings));
    engine->Reset();
    // Leaves history behind while the model starts from nothing, so none of it may survive the
    // changes below. The settings are not written again either: the coefficient for 0.2 s has to
    // go from 0.148 to 0.058 by itself.
    engine.Run(NoiseChannels(2, 20 * kBlock));
    ASSERT_OK(engine->ChangeFrequency(32000));
    ASSERT_OK(engine->ChangeBlockSize(128));

    Channels input = NoiseChannels(2, 160 * 128);
    input[1] = Mixed(input[1], Delayed(input[0], 2));
    EXPECT_LT(ErrorDb(engine.Run(input)[0], Reference(input, settings, 128, 32000)), -100);
}

TEST(BeamForming, KeepsOnlySoundFromTheFirstMicrophonesSideEvenAfterAbsurdInput)
{
    constexpr std::size_t kTravelFrames = 6;
    const CTestEngine engine = MakeEngine();
    ASSERT_OK(engine.Unit().WriteUserSettings(UserSettings{kTravelFrames * kSpeedOfSound / kRate}));
    // Squares of 1e30 overflow a float, and an infinity or NaN kept in the smoothed values would
    // spoil the measurements that follow on this engine.
    engine.Run(NoiseChannels(2, kSecond, 1e30f));

    const Signal early = Sine(2 * kSecond, 300, kRate, 1), late = Delayed(early, kTravelFrames);
    const auto gainDb = [&](const Channels& input) {
        const Signal output = engine.Run(input)[0];
        return ToneDb(std::span(output).last(kSecond), 300, kRate);
    };
    EXPECT_NEAR(gainDb({early, late}), -6, 0.5);
    // Equal signals make the difference in the cross term zero, and a leading second microphone
    // makes the term negative. Both end at a gain of zero.
    EXPECT_LT(gainDb({early, early}), -80);
    EXPECT_LT(gainDb({late, early}), -80);
}

TEST(BeamForming, RefusesBadSettingsAndAThirdMicrophone)
{
    CLogCapture log;
    const CTestEngine engine = MakeEngine();
    for (const UserSettings settings : {UserSettings{0}, {.fSmoothT1 = NAN}, {.fSmoothT2 = -1}})
        EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(settings), Result::InvalidParameter,
                                 "Invalid Beam Forming settings"));
    EXPECT_TRUE(log.Reported(MakeEngine(0x7).Status(), Result::InvalidParameter,
                             "Signal layout incompatible with BeamForming block processor"));
}

} // namespace
} // namespace OrvaneXPE2::SBP::BeamForming
