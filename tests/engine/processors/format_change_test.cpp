// Units whose stream changes format while they are in use: whatever they derive from the channels, the rate or the
// block size must then be what a unit set up for the new format has.

#include "engine/processors/dynamics/compressor.h"
#include "engine/processors/dynamics/mb_compressor.h"
#include "engine/processors/dynamics/vbb_compressor.h"
#include "engine/processors/dynamics/virtual_bass_boost.h"
#include "engine/processors/filters/biquad.h"
#include "engine/processors/filters/equalizer.h"
#include "engine/processors/filters/parametric_eq.h"
#include "tests/engine/test_engine.h"

#include <functional>

namespace OrvaneXPE2::SBP {
namespace {

using namespace SignalPrimitives;
using namespace Testing;

// The BiQuad case below writes two parameter sets, one for each of these two sections.
constexpr BiQuad::StaticSettings kTwoParameters{.eBiQuadType = BiQuad::EBiQuadType::Parameters, .nBiQuads = 2};
constexpr CurveSettings kCurve{-18, -40, 0.3f, 0.03f, 0.1f};

// Graph and settings are kept as functions because each format needs two engines, which must start
// from equal but separate graphs and then get the same settings.
struct KindCase {
    const char* name;
    std::function<CDeclaratorBuilder()> graph;
    std::function<Result(CSectionUnit&)> configure;
};

// The settings are captured by value, so the function outlives the temporary that the table below
// passes in, and their own type selects what `WriteUserSettings` receives.
template <class Settings>
std::function<Result(CSectionUnit&)> Writes(Settings settings)
{
    return [settings](CSectionUnit& unit) { return unit.WriteUserSettings(settings); };
}

// Only the pointer to the statics is captured; what it points to must live as long as the table,
// as `kTwoParameters` does.
std::function<CDeclaratorBuilder()> Alone(EProcessorKind kind, const void* statics = nullptr)
{
    return [=] { return OneUnit(kind, statics); };
}

MBCompressor::UserSettings ThreeBands()
{
    MBCompressor::UserSettings settings{.nBands = 3, .afFreqBounds = {400, 3000}, .bChanAvgLevel = true};
    // Fills the whole array, not just the three bands in use.
    for (MBCompressor::CompressorSettings& band : settings.aCompressor)
        band = {kCurve, 1.5f, 0.8f};
    return settings;
}

const KindCase kKinds[] = {
    {"BiQuad", Alone(EProcessorKind::BiQuad, &kTwoParameters),
     Writes(BiQuad::UserSettings{.aParameters = {{BiQuadType::LowShelf, 80, 1, 9, 0}, {BiQuadType::Notch, 3000, 4}}})},
    {"Equalizer", Alone(EProcessorKind::Equalizer),
     Writes(Equalizer::UserSettings{125, 20000, {6, -6, 3, 0, -5, 7, 9, -2}})},
    {"ParametricEQ", [] { return OneSpectralUnit(EProcessorKind::ForwardOverlapSave, EProcessorKind::ParametricEQ); },
     Writes(ParametricEQ::UserSettings{{{300, 6}, {3000, -9}, {9000, 4}}})},
    {"Compressor", Alone(EProcessorKind::Compressor),
     Writes(Compressor::UserSettings{{kCurve, true}, {-70}, {0.5f}, true})},
    {"MBCompressor", Alone(EProcessorKind::MBCompressor), Writes(ThreeBands())},
    {"VBBCompressor", Alone(EProcessorKind::VBBCompressor),
     Writes(VBBCompressor::UserSettings{{-12, -40}, {kCurve}, {{-70}}, {0.5f}})},
    {"VirtualBassBoost", Alone(EProcessorKind::VirtualBassBoost), Writes(VirtualBassBoost::UserSettings{0.8f, 2})},
};

TEST(FormatChanges, LeaveAUnitAsIfItHadBeenSetUpForTheNewFormat)
{
    constexpr StreamFormat kFirst{0x1, 0x1, 48000, 512};
    // The first three each change one thing against `kFirst`: channels, rate or block size. The
    // last changes all three, to six channels at 22050 Hz in blocks of 128.
    constexpr StreamFormat kLater[] = {
        {0x3, 0x3, 48000, 512}, {0x1, 0x1, 32000, 512}, {0x1, 0x1, 48000, 256}, {0x3F, 0x3F, 22050, 128}};
    for (const KindCase& kind : kKinds) {
        for (const StreamFormat& later : kLater) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << CountBits(later.inputs) << " channels, "
                                            << later.rate << " Hz, blocks of " << later.blockFrames);
            const CTestEngine changed(kind.graph(), kFirst), fresh(kind.graph(), later);
            // The settings are written once, before the change, so `changed` has to derive
            // everything anew from settings that it already holds.
            for (const CTestEngine* engine : {&changed, &fresh})
                ASSERT_OK(kind.configure(engine->Unit()));
            // Twenty blocks of mono noise leave state of the first format in the filters and
            // gains, so that the change does not meet an idle unit.
            changed.Run(NoiseChannels(1, 20 * kFirst.blockFrames, 0.9f));
            ASSERT_OK(changed.ChangeFormat(later));

            // Long enough for the smoothed gains and the filters' delay lines to forget where they were.
            const std::size_t frames = later.rate, compared = later.rate / 8;
            // The input lasts one second, of which only the last eighth is compared: at 22050 Hz,
            // the last 2756 of 22050 frames.
            const Channels input = NoiseChannels(CountBits(later.inputs), frames);
            const Channels expected = fresh.Run(input), actual = changed.Run(input);
            for (std::size_t channel = 0; channel < input.size(); ++channel)
                EXPECT_LT(
                    ErrorDb(std::span(actual[channel]).last(compared), std::span(expected[channel]).last(compared)),
                    -100)
                    << "channel " << channel;
        }
    }
}

} // namespace
} // namespace OrvaneXPE2::SBP
