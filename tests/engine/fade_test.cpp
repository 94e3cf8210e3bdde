// A switch of a running engine is heard as a cross-fade, within one block, from what it played to what an engine set
// up that way from the start plays; and from then on as that alone.
#include "engine/processors/filters/equalizer.h"
#include "engine/processors/routing/delay.h"
#include "tests/engine/test_engine.h"

#include <functional>

namespace OrvaneXPE2 {
namespace {

using namespace Testing;
using enum EProcessorKind;

constexpr std::size_t kBlock = 64;
constexpr std::size_t kBlocks = 12;
constexpr std::size_t kChange = 5; ///< the block before which the switch comes
constexpr StreamFormat kStereo{.blockFrames = kBlock};
constexpr StreamFormat kMono{.inputs = 0x1, .outputs = 0x1, .blockFrames = kBlock};

const Signal kTaps = Noise(3 * kBlock - 7, 5, 0.2f), kOtherTaps = Noise(3 * kBlock - 7, 6, 0.2f);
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
    const auto retap = [](const CTestEngine& engine) {
        return engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps")
            .SetTaps({kOtherTaps.begin(), kOtherTaps.end()});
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
        {"a new filter, overlap-save", Filtered(ForwardOverlapSave), none, retap, 0, kMono},
        {"a new filter, zero-padded", Filtered(ForwardPadded), none, retap, 1, kMono},
        {"a filter's gain, zero-padded", Filtered(ForwardPadded), gain(2), gain(0.5f), 1, kMono},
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

TEST(Fades, ASwitchCrossFadesWithinABlockFromTheOldToTheNew)
{
    for (const FadeCase& test : FadeCases()) {
        SCOPED_TRACE(test.name);
        const Channels input = NoiseChannels(CountBits(test.format.inputs), kBlocks * kBlock);
        const CTestEngine switched(test.graph, test.format), before(test.graph, test.format),
            after(test.graph, test.format);
        for (const CTestEngine* engine : {&switched, &before, &after})
            ASSERT_OK(test.setUp(*engine));
        ASSERT_OK(test.change(after));
        const Channels old = RunSwitching(before, input, nullptr), fresh = RunSwitching(after, input, nullptr);
        const Channels output = RunSwitching(switched, input, &test.change);

        const std::size_t fade = kChange + test.lateBlocks;
        for (std::size_t channel = 0; channel < input.size(); ++channel) {
            for (std::size_t i = 0; i < output[channel].size(); ++i) {
                const double t = static_cast<double>(i % kBlock + 1) / kBlock;
                const double share = i / kBlock < fade ? 0 : i / kBlock > fade ? 1 : t * t * (3 - 2 * t);
                const double expected = old[channel][i] + share * (fresh[channel][i] - old[channel][i]);
                ASSERT_NEAR(output[channel][i], expected, 2e-6) << "channel " << channel << ", frame " << i;
            }
        }
    }
}

} // namespace
} // namespace OrvaneXPE2
