// A switch of a running engine is heard as a cross-fade, within one block, from what it played to what an engine set
// up that way from the start plays; and from then on as that alone.
#include "engine/processors/filters/biquad.h"
#include "engine/processors/filters/equalizer.h"
#include "engine/processors/filters/parametric_eq.h"
#include "engine/processors/routing/delay.h"
#include "tests/engine/test_engine.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace OrvaneXPE2 {
namespace {

using namespace Testing;
using enum EProcessorKind;

constexpr std::size_t kBlock = 64;
constexpr std::size_t kBlocks = 20;
constexpr std::size_t kChange = 5; ///< the block before which the switch comes
constexpr StreamFormat kStereo{.blockFrames = kBlock};
constexpr StreamFormat kMono{.inputs = 0x1, .outputs = 0x1, .blockFrames = kBlock};

const Signal kTaps = Noise(3 * kBlock - 7, 5, 0.2f), kOtherTaps = Noise(3 * kBlock - 7, 6, 0.2f);
// A response that ends within the first block, and one that reaches back past the change.
const Signal kShorterTaps = Noise(kBlock / 2 + 3, 7, 0.2f), kLongerTaps = Noise(7 * kBlock + 5, 8, 0.1f);
const FirDataHeader kTapsHeader{kTaps.size(), kTaps.data()};

CDeclaratorBuilder Sections()
{
    CDeclaratorBuilder graph(u"graph");
    graph.Stage(u"unit").Section(u"pass", PassThrough).Unit(u"unit", 0x1);
    graph.Section(u"mix", Mix).Unit(u"unit", 0x3, 0x1);
    return AddUnit(graph, u"last", PassThrough);
}

constexpr SBP::Delay::StaticSettings kOneBlock{.maxDelay = SBPPeriod::Samples(kBlock),
                                               .defaultDelay = SBPPeriod::Samples(kBlock)};

/// A stage that delays, and so has nothing to give in its first block, and one that adapts.
CDeclaratorBuilder Stages()
{
    CDeclaratorBuilder graph = OneUnit(PassThrough);
    AddUnit(graph, u"delay", Delay, &kOneBlock);
    return AddUnit(graph, u"limiter", Compressor);
}

CDeclaratorBuilder Filtered(EProcessorKind forward)
{
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", forward);
    AddUnit(graph, u"unit", FIR).Filter(u"filter", ANY_INPUT, COPY_INPUT).DataSet(u"taps", 0, 48000, &kTapsHeader);
    return AddUnit(graph, u"inverse", EProcessorKind{static_cast<std::uint64_t>(forward) + 1});
}

struct FadeCase {
    const char* name;
    CDeclaratorBuilder graph;
    std::function<Result(const CTestEngine&)> setUp;
    std::function<Result(const CTestEngine&)> change;
    std::size_t lateBlocks = 0; ///< by which what is switched, or what follows it, puts the fade off
    StreamFormat format = kStereo;
};

/// Gives the unit's filter these taps.
std::function<Result(const CTestEngine&)> Retap(const Signal& taps)
{
    return [&taps](const CTestEngine& engine) {
        return engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({taps.begin(), taps.end()});
    };
}

std::vector<FadeCase> FadeCases()
{
    const auto gain = [](float value) {
        return [=](const CTestEngine& engine) { return engine.Unit().SetGain(value); };
    };
    const auto bypass = [](const CTestEngine& engine) { return engine.Unit().Bypass(true); };
    const auto mix = [](bool on) {
        return [=](const CTestEngine& engine) { return engine.Find<CStageSection>(u"unit/mix").SetEnabled(on); };
    };
    const auto raise = [](const CTestEngine& engine) {
        return engine.Unit().WriteUserSettings(SBP::Equalizer::UserSettings{.afDBGain = {0, 0, 0, 9, -6}});
    };
    const auto stage = [](const char16_t* name, bool on) {
        return [=](const CTestEngine& engine) { return engine.Find<CXPEStage>(name).SetEnabled(on); };
    };
    const auto none = [](const CTestEngine&) { return Result::Ok; };
    return {
        {"a section switched in", Sections(), mix(false), mix(true)},
        {"a section switched out", Sections(), none, mix(false)},
        // It waits for the block that the delay holds, which comes out a block later behind the limiter.
        {"a stage switched in", Stages(), stage(u"delay", false), stage(u"delay", true), 2},
        {"a stage switched out", Stages(), gain(8), stage(u"limiter", false)},
        {"a bypass", OneUnit(Equalizer), raise, bypass},
        {"a filter's bypass, overlap-save", Filtered(ForwardOverlapSave), none, bypass, 0, kMono},
        // These frames' first half plays in the next block.
        {"a filter's bypass, zero-padded", Filtered(ForwardPadded), none, bypass, 1, kMono},
        {"a filter's bypass, windowed", Filtered(ForwardWindowed), none, bypass, 1, kMono},
        {"a filter's gain, overlap-save", Filtered(ForwardOverlapSave), none, gain(0.3f), 0, kMono},
        {"a new filter, overlap-save", Filtered(ForwardOverlapSave), none, Retap(kOtherTaps), 0, kMono},
        {"a new filter, zero-padded", Filtered(ForwardPadded), none, Retap(kOtherTaps), 1, kMono},
        {"a filter's gain, zero-padded", Filtered(ForwardPadded), gain(2), gain(0.5f), 1, kMono},
    };
}

/// Takeovers by a response of another length: each side is heard whole across the fade, however long the other one is.
/// A response longer than the history that the unit kept hears silence before it, which the tests of the filter kind
/// hold to a direct convolution.
std::vector<FadeCase> LengthCases()
{
    const auto none = [](const CTestEngine&) { return Result::Ok; };
    return {
        {"a shorter filter, overlap-save", Filtered(ForwardOverlapSave), none, Retap(kShorterTaps), 0, kMono},
        {"a shorter filter, zero-padded", Filtered(ForwardPadded), none, Retap(kShorterTaps), 1, kMono},
        {"from a longer filter, overlap-save", Filtered(ForwardOverlapSave), Retap(kLongerTaps), Retap(kShorterTaps), 0,
         kMono},
    };
}

/// The output of a block at a time, with `change` before the call `kChange` if there is one.
Channels RunSwitching(const CTestEngine& engine, const Channels& input,
                      const std::function<Result(const CTestEngine&)>* change)
{
    return engine.RunInPieces(input, kBlock, [&](std::size_t block) {
        if (change && block == kChange) {
            EXPECT_OK((*change)(engine));
        }
        // A change that comes later finds the switched units faded out, and lets them stop.
        if (change && block == kChange + 3) {
            EXPECT_OK(engine->Reconfigure([] { return Result::Ok; }));
        }
    });
}

/// Runs the case switched, and beside it unswitched both ways, and checks the cross-fade.
void ExpectCrossFade(const FadeCase& test)
{
    SCOPED_TRACE(test.name);
    const Channels input = NoiseChannels(CountBits(test.format.inputs), kBlocks * kBlock);
    const CTestEngine switched(test.graph, test.format), before(test.graph, test.format),
        after(test.graph, test.format);
    for (const CTestEngine* engine : {&switched, &before, &after})
        ASSERT_OK(test.setUp(*engine));
    ASSERT_OK(test.change(after));
    const Channels old = RunSwitching(before, input, nullptr), fresh = RunSwitching(after, input, nullptr);
    const Channels output = RunSwitching(switched, input, &test.change);

    // The frame that misses most, so that one case's fault leaves the others to be seen.
    const std::size_t fade = kChange + test.lateBlocks;
    double worst = 0;
    std::size_t worstChannel = 0, worstFrame = 0;
    for (std::size_t channel = 0; channel < input.size(); ++channel) {
        for (std::size_t i = 0; i < output[channel].size(); ++i) {
            const double t = static_cast<double>(i % kBlock + 1) / kBlock;
            const double share = i / kBlock < fade ? 0 : i / kBlock > fade ? 1 : t * t * (3 - 2 * t);
            const double expected = old[channel][i] + share * (fresh[channel][i] - old[channel][i]);
            if (const double miss = std::abs(output[channel][i] - expected); !(miss <= worst)) {
                worst = miss;
                worstChannel = channel;
                worstFrame = i;
            }
        }
    }
    EXPECT_LE(worst, 2e-6) << "channel " << worstChannel << ", frame " << worstFrame << " (block "
                           << worstFrame / kBlock << ")";
}

TEST(Fades, ASwitchCrossFadesWithinABlockFromTheOldToTheNew)
{
    for (const FadeCase& test : FadeCases())
        ExpectCrossFade(test);
}

TEST(Fades, ATakeoverByAResponseOfAnotherLengthCrossFadesTheTwoWhole)
{
    for (const FadeCase& test : LengthCases())
        ExpectCrossFade(test);
}

/// Noise made of many tones at random frequencies between `lowHz` and `highHz`: nothing lies outside that band.
Signal BandNoise(std::size_t frames, double lowHz, double highHz, std::uint32_t seed)
{
    constexpr std::size_t kTones = 200;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> frequency(lowHz, highHz), phase(0, 2 * std::numbers::pi);
    std::vector<double> sum(frames);
    for (std::size_t tone = 0; tone < kTones; ++tone) {
        const double step = 2 * std::numbers::pi * frequency(random) / 48000, start = phase(random);
        for (std::size_t i = 0; i < frames; ++i)
            sum[i] += std::sin(start + step * static_cast<double>(i));
    }
    Signal noise(frames);
    for (std::size_t i = 0; i < frames; ++i)
        noise[i] = static_cast<float>(0.3 * sum[i] / std::sqrt(kTones / 2.0));
    return noise;
}

/// A windowed-sinc low-pass at 48 kHz, or the high-pass that is its complement. The Kaiser window keeps what lies
/// beyond the transition about 140 dB down.
Signal Probe(double cutoffHz, bool highPass)
{
    const std::vector<double> lowPass = KaiserLowPass(cutoffHz, 48000, 511, 14);
    const std::vector<double> taps = highPass ? Complement(lowPass) : lowPass;
    return {taps.begin(), taps.end()};
}

constexpr SBP::BiQuad::StaticSettings kOneParametricSection{.eBiQuadType = SBP::BiQuad::EBiQuadType::Parameters};

struct ParameterCase {
    const char* name;
    EProcessorKind kind;
    std::function<Result(const CTestEngine&, bool)> set; ///< to the first or the second value
    bool thump = false; ///< a change at a low frequency, heard below 150 Hz with noise from 2 to 6 kHz
};

std::vector<ParameterCase> ParameterCases()
{
    const auto band = [](std::size_t index, float gainDb) {
        return [=](const CTestEngine& engine, bool second) {
            SBP::Equalizer::UserSettings settings{.uMinFreq = 31};
            settings.afDBGain[index] = second ? gainDb : 0;
            return engine.Unit().WriteUserSettings(settings);
        };
    };
    const auto bass = [](float fromHz, float toHz) {
        return [=](const CTestEngine& engine, bool second) {
            const SignalPrimitives::BiQuadParameters boost{
                .type = SignalPrimitives::BiQuadType::Peaking, .frequency = second ? toHz : fromHz, .gain = 9};
            return engine.Unit().WriteUserSettings(SBP::BiQuad::UserSettings{.aParameters = {boost}});
        };
    };
    return {
        {"an 8 kHz band 0 to 12 dB", Equalizer, band(8, 12)},
        {"a 1 kHz band 0 to 6 dB", Equalizer, band(5, 6)},
        {"a 31 Hz shelf 0 to 12 dB", Equalizer, band(0, 12), true},
        {"a 62 Hz band 0 to 3 dB", Equalizer, band(1, 3), true},
        {"a bass boost from 80 to 20000 Hz", BiQuad, bass(80, 20000)},
        {"a bass boost from 80 to 160 Hz", BiQuad, bass(80, 160), true},
    };
}

CDeclaratorBuilder Graph(EProcessorKind kind)
{
    return OneUnit(kind, kind == BiQuad ? &kOneParametricSection : nullptr);
}

/// The largest sample of `probe` through the output within 0.9 s of `from`, in dB of the output's level.
double ChangeDb(const Signal& output, const Signal& probe, std::size_t from)
{
    const Signal probed = Convolved(output, probe);
    const std::size_t delay = probe.size() / 2, length = 48000 * 9 / 10;
    return ToDb(Peak(std::span(probed).subspan(from + delay, length))) - RmsDb(output);
}

TEST(Fades, AChangeOfParametersIsHeardNeitherAsAClickNorAsAThump)
{
    constexpr std::size_t kSwitchBlock = 40, kFrames = 188 * 512; // 2 s, in whole blocks
    constexpr StreamFormat kFormat{.inputs = 0x1, .outputs = 0x1};
    for (const ParameterCase& test : ParameterCases()) {
        const Signal input = test.thump ? BandNoise(kFrames, 2000, 6000, 1) : BandNoise(kFrames, 20, 1000, 2);
        const Signal probe = test.thump ? Probe(150, false) : Probe(8000, true);
        const std::size_t from = kSwitchBlock * kFormat.blockFrames;
        double unswitchedDb = -300;
        for (const bool second : {false, true}) {
            const CTestEngine steady(Graph(test.kind), kFormat);
            ASSERT_OK(test.set(steady, second));
            unswitchedDb = std::max(unswitchedDb, ChangeDb(steady.Run({input})[0], probe, from));
        }
        for (const bool forth : {true, false}) {
            SCOPED_TRACE(std::string(test.name) + (forth ? ", there" : ", back"));
            const CTestEngine switched(Graph(test.kind), kFormat);
            ASSERT_OK(test.set(switched, !forth));
            const Signal output = switched.RunInPieces({input}, kFormat.blockFrames, [&](std::size_t block) {
                if (block == kSwitchBlock) {
                    ASSERT_OK(test.set(switched, forth));
                }
            })[0];
            const double changeDb = ChangeDb(output, probe, from);
            EXPECT_TRUE(changeDb < (test.thump ? -40 : -50) || changeDb < unswitchedDb + 20)
                << changeDb << " dB, unswitched " << unswitchedDb << " dB";
        }
    }
}

/// A narrow boost at 40 Hz, which rings for some hundreds of ms when it starts from rest.
SBP::BiQuad::UserSettings NarrowBoost()
{
    return {.aParameters = {{.type = SignalPrimitives::BiQuadType::Peaking, .frequency = 40, .shape = 4, .gain = 12}}};
}

/// Bass under the output's level: a filter started from rest gives some -48 here, one that has settled far less.
constexpr double kSettledThumpDb = -60;

struct EntryCase {
    const char* name;
    CDeclaratorBuilder graph;
    std::function<Result(const CTestEngine&)> setUp;
    std::function<Result(const CTestEngine&)> change;
    std::function<Result(const CTestEngine&)> meanwhile = nullptr; ///< a settings read after the change
    bool isOneFade = true; ///< else a stage that leaves fades out in the same block as the unit fades in after it
};

/// Late in the boost's settling, which takes some 42 blocks: the new settings ring on well beyond it.
constexpr std::size_t kMeanwhileBlocks = 36;

std::vector<EntryCase> EntryCases()
{
    // The boost beside a plain copy, as its alternative or added to it; or in a stage of its own.
    const auto sections = [] {
        CDeclaratorBuilder graph(u"graph");
        graph.Stage(u"unit").Section(u"pass", PassThrough).Unit(u"unit");
        graph.Section(u"boost", BiQuad).Unit(u"unit", ANY_INPUT, COPY_INPUT, &kOneParametricSection);
        return graph;
    };
    const auto stage = [] {
        CDeclaratorBuilder graph = OneUnit(PassThrough);
        return AddUnit(graph, u"boost", BiQuad, &kOneParametricSection);
    };
    const auto section = [](const CTestEngine& engine, const char16_t* name) -> CStageSection& {
        return engine.Find<CStageSection>(std::u16string(u"unit/") + name);
    };
    const auto boost = [](const CTestEngine& engine, const char16_t* path) {
        return engine.Find<CStageSection>(path).GetUnit().WriteUserSettings(NarrowBoost());
    };
    const auto replace = [=](const CTestEngine& engine) {
        return engine->Reconfigure([&] {
            RETURN_IF_FAILED(section(engine, u"pass").SetEnabled(false));
            return section(engine, u"boost").SetEnabled(true);
        });
    };
    const auto retune = [](const CTestEngine& engine) {
        SBP::BiQuad::UserSettings settings = NarrowBoost();
        settings.aParameters[0].frequency = 60;
        return engine.Find<CStageSection>(u"unit/boost").GetUnit().WriteUserSettings(settings);
    };
    return {
        {"a section in place of another", sections(),
         [=](const CTestEngine& engine) {
             RETURN_IF_FAILED(boost(engine, u"unit/boost"));
             return section(engine, u"boost").SetEnabled(false);
         },
         replace},
        // Its new settings ring from where it had got to: it settles from them too before it is heard.
        {"a section retuned as it settles", sections(),
         [=](const CTestEngine& engine) {
             RETURN_IF_FAILED(boost(engine, u"unit/boost"));
             return section(engine, u"boost").SetEnabled(false);
         },
         replace, retune},
        // Settings written just after the switch, before it has run a block, ring as long as they do.
        {"a section switched on and retuned at once", sections(),
         [=](const CTestEngine& engine) {
             SBP::BiQuad::UserSettings settings = NarrowBoost();
             settings.aParameters[0].frequency = 2000;
             RETURN_IF_FAILED(engine.Find<CStageSection>(u"unit/boost").GetUnit().WriteUserSettings(settings));
             return section(engine, u"boost").SetEnabled(false);
         },
         [=](const CTestEngine& engine) {
             RETURN_IF_FAILED(replace(engine));
             return boost(engine, u"unit/boost");
         }},
        {"a section beside another", sections(),
         [=](const CTestEngine& engine) {
             RETURN_IF_FAILED(boost(engine, u"unit/boost"));
             return section(engine, u"boost").SetEnabled(false);
         },
         [=](const CTestEngine& engine) { return section(engine, u"boost").SetEnabled(true); }},
        // What leaves plays on as long, a stage too.
        {"a section in place of another, and a stage out",
         sections().Stage(u"gain").Section(u"gain", PassThrough).Unit(u"gain"),
         [=](const CTestEngine& engine) {
             RETURN_IF_FAILED(boost(engine, u"unit/boost"));
             RETURN_IF_FAILED(engine.Find<CStageSection>(u"gain/gain").GetUnit().SetGain(0.5f));
             return section(engine, u"boost").SetEnabled(false);
         },
         [=](const CTestEngine& engine) {
             return engine->Reconfigure([&] {
                 RETURN_IF_FAILED(replace(engine));
                 return engine.Find<CXPEStage>(u"gain").SetEnabled(false);
             });
         },
         nullptr, false},
        {"a stage", stage(),
         [=](const CTestEngine& engine) {
             RETURN_IF_FAILED(boost(engine, u"boost/boost"));
             return engine.Find<CXPEStage>(u"boost").SetEnabled(false);
         },
         [](const CTestEngine& engine) { return engine.Find<CXPEStage>(u"boost").SetEnabled(true); }},
    };
}

TEST(Fades, AFilterSwitchedOnSettlesUnheardAndFadesInAsTheStreamOpenedWithItPlays)
{
    constexpr std::size_t kSwitchBlock = 40, kFrames = 188 * 512;
    constexpr StreamFormat kFormat{.inputs = 0x1, .outputs = 0x1};
    const std::size_t block = kFormat.blockFrames, from = kSwitchBlock * block;
    const Signal input = FadedBandNoise(1, kFrames, 2000, 6000, 48000, 5, 48000 / 10, 130)[0];
    const Signal probe = Probe(150, false);
    for (const EntryCase& test : EntryCases()) {
        SCOPED_TRACE(test.name);
        const CTestEngine switched(test.graph, kFormat), without(test.graph, kFormat), with(test.graph, kFormat);
        for (const CTestEngine* engine : {&switched, &without, &with})
            ASSERT_OK(test.setUp(*engine));
        ASSERT_OK(test.change(with));
        if (test.meanwhile) {
            ASSERT_OK(test.meanwhile(with));
        }
        const Signal output = switched.RunInPieces({input}, block, [&](std::size_t piece) {
            if (piece == kSwitchBlock) {
                ASSERT_OK(test.change(switched));
            }
            if (test.meanwhile && piece == kSwitchBlock + kMeanwhileBlocks) {
                ASSERT_OK(test.meanwhile(switched));
            }
        })[0];
        const Signal old = without.Run({input})[0], fresh = with.Run({input})[0];

        // Until it fades in, the output is every sample of the layout without it.
        const auto differs = std::ranges::mismatch(output, old).in1;
        ASSERT_NE(differs, output.end());
        const std::size_t fade = static_cast<std::size_t>(differs - output.begin()) / block * block;
        EXPECT_GE(fade, from);
        EXPECT_LE(fade, from + (test.meanwhile ? kMeanwhileBlocks * block : 0) + 48000 / 2 + 2 * block);
        // It fades in across a block, from what it would have played had it been on all along, and plays that on.
        if (test.isOneFade) {
            double worst = 0;
            for (std::size_t i = fade; i < fade + block; ++i) {
                const double t = static_cast<double>(i - fade + 1) / block;
                const double expected = old[i] + t * t * (3 - 2 * t) * (fresh[i] - old[i]);
                worst = std::max(worst, std::abs(output[i] - expected));
            }
            EXPECT_LT(ToDb(worst) - RmsDb(fresh), -60);
        }
        EXPECT_LT(ErrorDb(std::span(output).subspan(fade + block), std::span(fresh).subspan(fade + block)), -60);
        const double thumpDb = ChangeDb(output, probe, from);
        RecordProperty(test.name, std::to_string(thumpDb));
        const double unswitchedDb = std::max(ChangeDb(fresh, probe, from), ChangeDb(old, probe, from));
        EXPECT_TRUE(thumpDb < kSettledThumpDb || thumpDb < unswitchedDb + 20)
            << thumpDb << " dB, unswitched " << unswitchedDb << " dB";
    }
}

TEST(Fades, ChangesThatComeABlockApartAreHeardWithoutAClickAndEndWithTheLast)
{
    // A slider that is dragged: a change in every block, or in every other, whatever is on its way. A spectrum fades
    // across two blocks, so a change can come while one fades.
    constexpr std::size_t kSwitchBlock = 40, kSteps = 12, kFrames = 188 * 512;
    constexpr StreamFormat kFormat{.inputs = 0x1, .outputs = 0x1};
    struct DragCase {
        const char* name;
        std::function<CDeclaratorBuilder()> graph;
        std::function<Result(const CTestEngine&, float)> write;
        bool thump = false;
    };
    const auto band = [](std::size_t index) {
        return [=](const CTestEngine& engine, float gainDb) {
            SBP::Equalizer::UserSettings settings{.uMinFreq = 31};
            settings.afDBGain[index] = gainDb;
            return engine.Unit().WriteUserSettings(settings);
        };
    };
    const auto curve = [](const CTestEngine& engine, float gainDb) {
        return engine.Unit().WriteUserSettings(SBP::ParametricEQ::UserSettings{{{500, 0}, {2000, gainDb}}});
    };
    const DragCase cases[] = {
        {"a 1 kHz band", [] { return OneUnit(Equalizer); }, band(5)},
        {"a 31 Hz shelf", [] { return OneUnit(Equalizer); }, band(0), true},
        {"a curve", [] { return OneSpectralUnit(ForwardOverlapSave, ParametricEQ); }, curve},
    };
    for (const DragCase& test : cases) {
        const Signal input = test.thump ? BandNoise(kFrames, 2000, 6000, 3) : BandNoise(kFrames, 20, 1000, 4);
        const Signal probe = test.thump ? Probe(150, false) : Probe(8000, true);
        const std::size_t from = kSwitchBlock * kFormat.blockFrames;
        for (const std::size_t apart : {1, 2}) {
            SCOPED_TRACE(std::string(test.name) + ", " + std::to_string(apart) + " apart");
            const CTestEngine switched(test.graph(), kFormat), last(test.graph(), kFormat);
            ASSERT_OK(test.write(last, static_cast<float>(kSteps)));
            const Signal output = switched.RunInPieces({input}, kFormat.blockFrames, [&](std::size_t block) {
                const std::size_t step = (block - kSwitchBlock) / apart + 1;
                if (block >= kSwitchBlock && (block - kSwitchBlock) % apart == 0 && step <= kSteps) {
                    ASSERT_OK(test.write(switched, static_cast<float>(step)));
                }
            })[0];
            EXPECT_LT(ChangeDb(output, probe, from), test.thump ? -40 : -50);
            const std::size_t tail = kFrames / 8;
            EXPECT_LT(ErrorDb(std::span(output).last(tail), std::span(last.Run({input})[0]).last(tail)), -90);
        }
    }
}

} // namespace
} // namespace OrvaneXPE2
