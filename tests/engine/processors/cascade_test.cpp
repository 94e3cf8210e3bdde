/*
 * Compares the BiQuad and Equalizer units with the same filters run one after another in double
 * precision. The expected signal is widened, passed through one designed filter per section or
 * band, narrowed again and delayed by the engine's one block. Other tests check what happens to
 * the filter memory: it has to vanish on a bypass or a flush, but survive a repeated write of
 * settings and a change of enabled children. The rest lists settings that must be refused, with
 * their messages.
 */
#include "engine/processors/filters/biquad.h"
#include "engine/processors/filters/equalizer.h"
#include "tests/engine/processors/filter_model.h"
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2::SBP {
namespace {

using namespace SignalPrimitives;
using namespace Testing;

constexpr std::size_t kBlock = 512;
constexpr std::size_t kFrames = 8 * kBlock;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr BiQuad::StaticSettings kTwoTaps{.nBiQuads = 2};
constexpr BiQuad::StaticSettings kTwoParameters{.eBiQuadType = BiQuad::EBiQuadType::Parameters, .nBiQuads = 2};
constexpr BiQuadParameters kBass{BiQuadType::LowShelf, 80, 1, 9, 0};
constexpr BiQuadParameters kNotch{BiQuadType::Notch, 3000, 4};

TEST(BiQuad, RunsTapsOrParametersWithItsGainAndAddsToASharedOutput)
{
    const std::pair<BiQuad::StaticSettings, BiQuad::UserSettings> cases[] = {
        {kTwoTaps, {.aTaps = {Designed(kBass), Designed(kNotch)}}}, {kTwoParameters, {.aParameters = {kBass, kNotch}}}};
    const Channels input = NoiseChannels(5, kFrames);
    for (const auto& [statics, settings] : cases) {
        CDeclaratorBuilder graph = OneUnit(EProcessorKind::BiQuad, &statics);
        // Writes to the same channels that it reads. The first section never gets user settings
        // and passes its input on unchanged, so the sum to expect is the dry input plus half of
        // the filtered one.
        graph.Section(u"second", EProcessorKind::BiQuad).Unit(u"unit", ANY_INPUT, COPY_INPUT, &statics);
        const CTestEngine engine(graph, {0x1F, 0x1F});
        CSectionUnit& second = engine.Find<CStageSection>(u"unit/second").GetUnit();
        ASSERT_OK(second.WriteUserSettings(settings));
        ASSERT_OK(second.SetGain(0.5f));

        const Channels output = engine.Run(input);
        for (std::size_t channel = 0; channel < input.size(); ++channel) {
            const Samples wet = Filtered(Filtered(Widened(input[channel]), Designed(kBass)), Designed(kNotch));
            EXPECT_LT(
                ErrorDb(output[channel], Mixed(Delayed(input[channel], kBlock), Delayed(Narrowed(wet), kBlock, 0.5))),
                -120);
        }
    }
}

TEST(BiQuad, DoesNotRingWithWhatItHeardBeforeABypassOrAFlush)
{
    const CTestEngine engine(OneUnit(EProcessorKind::BiQuad, &kTwoParameters), {0x1, 0x1});
    ASSERT_OK(engine.Unit().WriteUserSettings(BiQuad::UserSettings{.aParameters = {kBass, kBass}}));
    const Channels loud = {Sine(kFrames, 50, 48000)}, silence = {Signal(kFrames)};

    engine.Run(loud);
    ASSERT_OK(engine.Unit().Bypass(true));
    engine.Run(silence);
    ASSERT_OK(engine.Unit().Bypass(false));
    // The comparison is exact, so even a faint tail of the 50 Hz tone in the filter memory would
    // fail it. The silent run under bypass lets the engine's own delay run empty first.
    EXPECT_EQ(engine.Run(silence), silence);

    engine.Run(loud);
    engine->Flush();
    EXPECT_EQ(engine.Run(silence), silence);
}

TEST(Equalizer, HasAShelfAtEitherEndOfTheOctavesThatFit)
{
    const Equalizer::StaticSettings twelve{.nMaxBands = 12};
    const struct {
        const void* statics;
        std::uint32_t rate, minHz, maxHz;
        // Bands are the octaves from minHz that lie below both maxHz and half the rate, up to the
        // maximum number. From 125 Hz the eighth is 16000 Hz: it fits below 20000, but not below a
        // maxHz of 16000 or half of 22050. From 31 Hz the tenth is 15872 Hz, so ten fit, of which
        // the default maximum leaves eight.
        std::size_t bands;
    } cases[] = {{nullptr, 48000, 125, 20000, 8},
                 {nullptr, 22050, 125, 20000, 7},
                 {nullptr, 48000, 31, 16000, 8},
                 {&twelve, 48000, 31, 16000, 10},
                 {&twelve, 48000, 125, 16000, 7}};
    const Channels input = NoiseChannels(2, kFrames);
    for (const auto& test : cases) {
        Equalizer::UserSettings settings{test.minHz, test.maxHz, {12, -12, 3, 0, -5, 7, 9, -2, 4, -8}};
        settings.afDBGain[test.bands] = 99; // unused, and so not checked
        const CTestEngine engine(OneUnit(EProcessorKind::Equalizer, test.statics), {.rate = test.rate});
        ASSERT_OK(engine.Unit().WriteUserSettings(settings));

        Samples expected = Widened(input[1]);
        std::vector<BiQuadType> types(test.bands, BiQuadType::Peaking);
        types.front() = BiQuadType::LowShelf;
        types.back() = BiQuadType::HighShelf;
        for (std::size_t band = 0; band < test.bands; ++band) {
            const auto hz = static_cast<float>(test.minHz << band);
            expected =
                Filtered(expected, Designed({types[band], hz, kButterworthQ, settings.afDBGain[band]}, test.rate));
        }
        EXPECT_LT(ErrorDb(engine.Run(input)[1], Delayed(Narrowed(expected), kBlock)), -120) << test.bands;
    }
}

TEST(Equalizer, RaisesABandByItsGainAndPlaysOnThroughWritesAndLayouts)
{
    CDeclaratorBuilder graph = OneUnit(EProcessorKind::Equalizer);
    AddUnit(graph, u"other", EProcessorKind::PassThrough);
    const CTestEngine steady(graph, {0x1, 0x1}), disturbed(graph, {0x1, 0x1});
    const Equalizer::UserSettings settings{.afDBGain = {0, 0, 0, 6}};
    const Channels tone = {Sine(kFrames, 1000, 48000, 0.1)};
    for (const CTestEngine* engine : {&steady, &disturbed}) {
        ASSERT_OK(engine->Unit().WriteUserSettings(settings));
        // A sine of amplitude 0.1 has an RMS level of -23.01 dB, and the fourth band adds its 6 dB
        // at 1000 Hz. The last 2400 frames are 50 whole cycles, so a cut cycle does not disturb
        // the level.
        EXPECT_NEAR(RmsDb(std::span<const float>(engine->Run(tone)[0]).last(2400)), -23.01 + 6, 0.01);
    }

    // Writes the same settings again and leaves just the first child enabled. Filters that started
    // afresh here would add a transient that the steady engine does not have.
    ASSERT_OK(disturbed.Unit().WriteUserSettings(settings));
    ASSERT_OK(disturbed->SetEnabledChildren(0x1));
    EXPECT_LT(ErrorDb(disturbed.Run(tone)[0], steady.Run(tone)[0]), -120);
}

TEST(CascadeKinds, RefuseBadStaticSettings)
{
    CLogCapture log;
    // Declared ahead of the table because the graphs in it are built with pointers to these.
    const BiQuad::StaticSettings none{.nBiQuads = 0}, unknown{.eBiQuadType = BiQuad::EBiQuadType{2}};
    const Equalizer::StaticSettings tooFew{.nMaxBands = 1}, tooMany{.nMaxBands = 33};
    const std::pair<CDeclaratorBuilder, std::string> cases[] = {
        {OneUnit(EProcessorKind::BiQuad), "Static settings are mandatory for bi-quads"},
        {OneUnit(EProcessorKind::BiQuad, &none), "Invalid number of Biquads."},
        {OneUnit(EProcessorKind::BiQuad, &unknown), "Invalid bi-quad type."},
        {OneUnit(EProcessorKind::Equalizer, &tooFew), "Maximum number of frequency bands should be > 1"},
        {OneUnit(EProcessorKind::Equalizer, &tooMany), "Equalizer does not accept more than 32 frequency bands"},
    };
    for (const auto& [graph, message] : cases)
        EXPECT_TRUE(log.Reported(CTestEngine(graph).Status(), Result::InvalidParameter, message));
}

TEST(CascadeKinds, RefuseBadUserSettings)
{
    CLogCapture log;
    // In most rows one of the two sections is good, so a check of a single section would not be
    // enough. The first two rows fail earlier, on the size: one set of taps for two sections, and
    // parameters where taps are due. 24000 Hz is exactly half the rate and already out of range.
    const std::tuple<BiQuad::StaticSettings, BiQuad::UserSettings, std::string> biQuads[] = {
        {kTwoTaps, {.aTaps = {BiQuadTaps{}}}, "Invalid size of BiQuad block processor user settings"},
        {kTwoTaps, {.aParameters = {kBass, kBass}}, "Invalid size of BiQuad"},
        {kTwoTaps, {.aTaps = {{}, {.a0 = 0}}}, "Invalid BiQuad taps"},
        {kTwoTaps, {.aTaps = {{.b0 = 0}, {}}}, "Invalid BiQuad taps"},
        {kTwoTaps, {.aTaps = {{}, {.a1 = kNaN}}}, "Invalid BiQuad taps"},
        {kTwoParameters, {.aParameters = {kBass, {BiQuadType{10}}}}, "Unknown bi-quad type"},
        {kTwoParameters, {.aParameters = {kBass, {BiQuadType::Notch, 24000}}}, "out of supported range"},
        {kTwoParameters, {.aParameters = {kBass, {BiQuadType::Notch, kNaN}}}, "out of supported range"},
        {kTwoParameters, {.aParameters = {{BiQuadType::Peaking, 100, 1, kNaN}, kBass}}, "out of supported range"},
    };
    for (const auto& [statics, settings, message] : biQuads) {
        const CTestEngine engine(OneUnit(EProcessorKind::BiQuad, &statics));
        EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(settings), Result::InvalidParameter, message));
    }

    // The lower bound has to be above zero and below the upper one. From 10000 Hz the next octave
    // is 20000, which is not below the upper bound, so a single band is left where two shelves are
    // needed. Gains of 12 dB either way pass in the test above; -12.01 does not.
    const std::pair<Equalizer::UserSettings, std::string> equalizers[] = {
        {{0, 20000}, "Invalid Equalizer frequency bounds"},
        {{500, 500}, "Invalid Equalizer frequency bounds"},
        {{10000, 20000}, "Not enough Equalizer frequency bands"},
        {{.afDBGain = {0, -12.01f}}, "dB gain is out of range"},
        {{.afDBGain = {kNaN}}, "dB gain is out of range"},
    };
    const CTestEngine engine(OneUnit(EProcessorKind::Equalizer));
    for (const auto& [settings, message] : equalizers)
        EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(settings), Result::InvalidParameter, message));
}

} // namespace
} // namespace OrvaneXPE2::SBP
