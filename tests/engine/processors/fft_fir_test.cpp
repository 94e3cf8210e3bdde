#include "tests/engine/test_engine.h"
#include "tests/support/heap_probe.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace OrvaneXPE2::SBP {
namespace {

using namespace Testing;
using enum EProcessorKind;

constexpr std::size_t kBlock = 32;
constexpr StreamFormat kMono{.inputs = 0x1, .outputs = 0x1, .blockFrames = kBlock};

struct DataSet {
    std::uint32_t id;
    std::uint32_t rate;
    FirDataHeader header;
};

EProcessorKind InverseOf(EProcessorKind forward)
{
    return EProcessorKind{static_cast<std::uint64_t>(forward) + 1};
}

CDeclaratorBuilder FirGraph(std::span<const DataSet> sets, EProcessorKind forward = ForwardOverlapSave)
{
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", forward);
    AddUnit(graph, u"unit", FIR).Filter(u"filter", ANY_INPUT, COPY_INPUT);
    for (const DataSet& set : sets)
        graph.DataSet(u"taps", set.id, set.rate, &set.header);
    return AddUnit(graph, u"inverse", InverseOf(forward));
}

TEST(Fft, EveryFramingGivesItsInputBack)
{
    const std::pair<EProcessorKind, std::size_t> blocksOfDelay[] = {
        {ForwardPadded, 2},        {ForwardOverlapSave, 1},        {ForwardWindowed, 2},
        {ComplexForwardPadded, 2}, {ComplexForwardOverlapSave, 1}, {ComplexForwardWindowed, 2}};
    const Channels input = NoiseChannels(4, 3000);
    for (const auto& [forward, blocks] : blocksOfDelay) {
        for (const std::uint32_t blockFrames : {4, 512}) {
            CDeclaratorBuilder graph = OneUnit(forward);
            const Channels output =
                CTestEngine(AddUnit(graph, u"inverse", InverseOf(forward)), {0xF, 0xF, 48000, blockFrames}).Run(input);
            for (std::size_t channel = 0; channel < input.size(); ++channel)
                EXPECT_LT(ErrorDb(output[channel], Delayed(input[channel], blocks * blockFrames)), -120);
        }
    }
}

TEST(Fir, BothFramingsEqualDirectConvolution)
{
    const Signal input = Noise(250 * kBlock, 1);
    const Signal taps = Noise(188 * kBlock - 5, 2, 0.02f);
    const Signal convolved = Convolved(input, taps);
    const DataSet sets[] = {{0, 48000, {taps.size(), taps.data()}}};
    for (const auto& [forward, blocks] : {std::pair(ForwardOverlapSave, 1), std::pair(ForwardPadded, 2)}) {
        const CTestEngine engine(FirGraph(sets, forward), kMono);
        ASSERT_OK(engine.Unit().SetGain(0.5f));
        EXPECT_LT(ErrorDb(engine.Run({input})[0], Delayed(convolved, blocks * kBlock, 0.5)), -100);

        engine->Flush();
        ASSERT_OK(engine.Unit().Bypass(true));
        EXPECT_LT(ErrorDb(engine.Run({input})[0], Delayed(input, blocks * kBlock)), -100);
    }
}

TEST(Fir, ItsFiltersChannelsReplaceThoseDeclaredForItsUnit)
{
    const Signal taps = Noise(3 * kBlock, 2, 0.1f);
    const FirDataHeader header{taps.size(), taps.data()};
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", ForwardOverlapSave).Stage(u"fir").Section(u"fir", FIR).Unit(u"fir", 0x3, 0x3);
    graph.Filter(u"filter", 0x1, 0x1).DataSet(u"taps", 0, 48000, &header);
    const CTestEngine engine(AddUnit(graph, u"inverse", InverseOverlapSave), {.blockFrames = kBlock});

    const Channels input = NoiseChannels(2, 20 * kBlock);
    const Channels output = engine.Run(input);
    EXPECT_LT(ErrorDb(output[0], Delayed(Convolved(input[0], taps), kBlock)), -100);
    EXPECT_EQ(Peak(output[1]), 0);
}

TEST(Fir, AfterAChangeOnlyTheHistoryThatItKeepsIsHeard)
{
    const DataSet sets[] = {{0, 48000, {}}};
    const CTestEngine engine(FirGraph(sets), kMono);
    const auto setEcho = [&](std::size_t blocks) {
        const Signal taps = Delayed(Impulse(blocks * kBlock + 1), blocks * kBlock);
        return engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({taps.begin(), taps.end()});
    };
    const Signal ones(43 * kBlock, 1), silence(ones.size());
    const auto sitOut = [&](auto setOut) {
        RETURN_IF_FAILED(setOut(true));
        engine.Run({silence});
        return setOut(false);
    };
    const auto bypass = [&](bool isOut) { return engine.Unit().Bypass(isOut); };
    const auto disable = [&](bool isOut) { return engine.Unit().SetEnabled(!isOut); };

    // After ones and a change, silence gives back a block of ones for each that was remembered and for the one that was
    // still waiting. The echo gets shorter, longer within the old memory, and longer than ever. The first block fades
    // the old echo, whole or silent, into the new: what its ramp leaves out is a little less than half a block.
    const double faded = 0.5 - 0.5 / kBlock;
    const std::pair<std::function<Result()>, double> changes[] = {
        {[&] { return setEcho(30); }, 1},  {[&] { return setEcho(9); }, 10},    {[&] { return setEcho(25); }, 11},
        {[&] { return setEcho(40); }, 27}, {[&] { return sitOut(bypass); }, 0}, {[&] { return sitOut(disable); }, 0}};
    for (const auto& [change, blocks] : changes) {
        engine.Run({ones});
        ASSERT_OK(change());
        const Signal output = engine.Run({silence})[0];
        const double heard = std::reduce(output.begin(), output.end(), 0.0) / kBlock;
        EXPECT_TRUE(std::ranges::any_of(std::array{blocks - faded, blocks, blocks + faded},
                                        [&](double expected) { return std::abs(heard - expected) < 1e-3; }))
            << heard << " against " << blocks;
        for (std::size_t block = 1; block * kBlock < output.size(); ++block) {
            const double mean = std::reduce(&output[block * kBlock], &output[block * kBlock] + kBlock, 0.0) / kBlock;
            EXPECT_NEAR(mean, std::round(mean), 1e-3) << block;
        }
    }
}

TEST(Fir, ANewResponseIsMadeReadyBesideTheOldOneWhichPlaysOnWholeUntilItTakesOver)
{
    // Calls of ten blocks, as an audio engine's periods, with the filters' steps between them.
    constexpr std::size_t kCall = 10 * kBlock;
    const Signal input = Noise(40 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(60 * kBlock - 3, 3, 0.05f);
    const DataSet sets[] = {{0, 48000, {before.size(), before.data()}}};
    const CTestEngine engine(FirGraph(sets), kMono);
    Signal output(input.size());
    const auto play = [&](std::size_t call) {
        engine->FormatFilters();
        const CHeapProbe heap;
        engine->Process(input.data() + call * kCall, kCall, output.data() + call * kCall);
        EXPECT_EQ(heap.Calls(), 0u) << call;
    };

    constexpr std::size_t kChange = 10;
    for (std::size_t call = 0; call < kChange; ++call)
        play(call);
    ASSERT_OK(engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({after.begin(), after.end()}));
    std::size_t call = kChange;
    while (engine->IsFormatting())
        play(call++);
    EXPECT_GT(call, kChange + 1);
    EXPECT_LE(call, kChange + 9);
    for (std::size_t rest = call; rest * kCall < input.size(); ++rest)
        play(rest);

    // Up to the call in which it takes over, the old response plays, whole.
    const std::size_t takeover = (call - 1) * kCall;
    const Signal old = Delayed(Convolved(input, before), kBlock), own = Delayed(Convolved(input, after), kBlock);
    EXPECT_LT(ErrorDb(std::span(output).first(takeover), std::span(old).first(takeover)), -100);
    // Once the history that it needs has come in, it is as if it had always been there.
    const std::size_t settled = takeover + after.size() + 2 * kBlock;
    EXPECT_LT(ErrorDb(std::span(output).subspan(settled), std::span(own).subspan(settled, input.size() - settled)),
              -100);
}

TEST(Fir, AResampledResponseKeepsItsGainAndDelay)
{
    const Signal taps = Delayed(Impulse(200), 100, 0.5);
    const DataSet sets[] = {{0, 48000, {taps.size(), taps.data()}}};
    const CTestEngine engine(FirGraph(sets), {0x1, 0x1, 96000, kBlock});
    const Signal tone = Sine(3000, 1000, 96000);
    const Signal output = engine.Run({tone})[0];
    const Signal expected = Delayed(tone, kBlock + 200, 0.5);
    EXPECT_LT(ErrorDb(std::span(output).last(2000), std::span(expected).last(2000)), -80);
}

TEST(Fir, OneTapSurvivesALowerRateAndNoTapsAreSilence)
{
    const float tap = 1;
    const DataSet sets[] = {{0, 48000, {1, &tap}}};
    const CTestEngine engine(FirGraph(sets), {0x1, 0x1, 44100, kBlock});
    const Signal input = Noise(500, 1);
    EXPECT_LT(ErrorDb(engine.Run({input})[0], Delayed(input, kBlock, 48000 / 44100.0)), -100);

    ASSERT_OK(engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({}));
    engine->Flush();
    EXPECT_EQ(Peak(engine.Run({input})[0]), 0);
}

TEST(Fir, ChoosesItsDataSetByIdAndRate)
{
    const std::pair<std::vector<std::uint32_t>, std::size_t> cases[] = {
        {{44100, 48000, 50000}, 1}, {{44100, 192000, 96000}, 2}, {{96000, 192000}, 0}, {{32000, 44100, 22050}, 1}};
    for (const auto& [rates, best] : cases) {
        std::vector<DataSet> sets = {{0, 48000, {}}};
        for (const std::uint32_t rate : rates)
            sets.push_back({5, rate, {}});
        const CTestEngine engine(FirGraph(sets), kMono);
        ASSERT_OK(engine.Find<CStageSection>(u"unit/unit").SetDataSetId(5));
        EXPECT_EQ(engine.Find<CUnitFilter>(u"unit/unit/unit/filter").GetActiveChildren(), Bit(1 + best));
    }
}

TEST(FftAndFir, RefuseChannelsThatDoNotFit)
{
    CLogCapture log;
    CDeclaratorBuilder complex = OneUnit(ComplexForwardPadded);
    EXPECT_TRUE(log.Reported(CTestEngine(AddUnit(complex, u"inverse", ComplexInversePadded), kMono).Status(),
                             Result::InvalidParameter, "Signal layout incompatible with FFT block processor"));
    const DataSet sets[] = {{0, 48000, {}}};
    EXPECT_TRUE(log.Reported(CTestEngine(FirGraph(sets)).Status(), Result::InvalidParameter,
                             "Signal layout incompatible with FIR block processor"));
}

} // namespace
} // namespace OrvaneXPE2::SBP
