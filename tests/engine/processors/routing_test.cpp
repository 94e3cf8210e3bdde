/*
 * Runs noise through small graphs of routing units and compares the output with the input delayed
 * by one block and scaled by gains worked out by hand. Routed builds a graph of one unit with
 * chosen channel masks and settings, and CTestEngine runs it. Steady gains of a pass-through or a
 * matrix must match bit for bit; ramps, mixes and dispatches allow a small error. The last test
 * builds graphs and writes settings that must be refused, and checks both the result code and the
 * logged reason.
 */
#include "engine/processors/routing/gain_matrix.h"
#include "engine/processors/routing/mix.h"
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2::SBP {
namespace {

using namespace Testing;

constexpr std::size_t kBlock = 512;
constexpr std::size_t kFrames = 4 * kBlock;

// The statics pointer is handed on as it is, so callers keep the settings in locals that outlive
// the engines built from the graph.
CDeclaratorBuilder Routed(EProcessorKind kind, ChannelMask inputs, ChannelMask outputs, const void* statics)
{
    return CDeclaratorBuilder(u"graph").Stage(u"unit").Section(u"unit", kind).Unit(u"unit", inputs, outputs, statics);
}

// The two gains multiply to 4 * 0.125 = 0.5, a power of two, so the scaled samples are exact and
// can be compared for equality. A bypassed unit drops the gain but keeps the delay of one block.
TEST(PassThrough, AppliesUnitTimesSectionGainUnlessBypassed)
{
    const Channels input = NoiseChannels(2, kFrames);
    const CTestEngine engine(OneUnit(EProcessorKind::PassThrough));
    ASSERT_OK(engine.Unit().SetGain(4));
    ASSERT_OK(engine.Find<CStageSection>(u"unit/unit").SetGain(0.125f));
    EXPECT_EQ(engine.Run(input)[1], Delayed(input[1], kBlock, 0.5));

    // Without the flush, the last block of the first run would still be waiting and would come out
    // where the second comparison expects silence.
    engine->Flush();
    ASSERT_OK(engine.Unit().Bypass(true));
    EXPECT_EQ(engine.Run(input)[1], Delayed(input[1], kBlock));
}

// The gain goes 1, 0.25, 1, with two blocks of input for each, and the stream runs on between the
// pieces. The fall is over after 128 of 512 frames, while the rise takes all 512.
TEST(PassThrough, FallsToANewGainWithinAQuarterBlockAndRisesAcrossAWholeOne)
{
    const auto smoothStep = [](double t) { return t * t * (3 - 2 * t); };
    const Signal input = Noise(6 * kBlock, 1);
    const CTestEngine engine(OneUnit(EProcessorKind::PassThrough), {0x1, 0x1});
    Signal output;
    for (const float gain : {1.0f, 0.25f, 1.0f}) {
        ASSERT_OK(engine.Unit().SetGain(gain));
        const std::size_t start = output.size();
        // The end is reached by pointer arithmetic because the last piece ends at frame 6 *
        // kBlock, where input[...] would index past the signal.
        const Signal piece = engine.Run({Signal(&input[start], &input[start] + 2 * kBlock)})[0];
        output.insert(output.end(), piece.begin(), piece.end());
    }

    // The block that waited for a change is the first to take it.
    for (std::size_t i = 0; i < 4 * kBlock; ++i) {
        const std::size_t j = i % kBlock;
        // Counting from j + 1 puts the end of a ramp on a frame: the fall reaches 0.25 at j = 127,
        // where 4 * t is 1, and the rise reaches 1 at j = 511.
        const double t = static_cast<double>(j + 1) / kBlock;
        const double gain = i < kBlock       ? (j < kBlock / 4 ? 1 - 0.75 * smoothStep(4 * t) : 0.25)
                            : i < 2 * kBlock ? 0.25
                            : i < 3 * kBlock ? 0.25 + 0.75 * smoothStep(t)
                                             : 1;
        ASSERT_NEAR(output[2 * kBlock + i], input[kBlock + i] * gain, 1e-6) << i;
    }
}

// Both directions have three channels on the wide side, so they share one table of gains: 1, about
// 0.577 and about 0.333. The last two have no exact binary form, hence the error bound in place of
// equality.
TEST(MixAndDispatch, NormaliseByTheirWideSide)
{
    const std::pair<ENormalization, double> cases[] = {{ENormalization::None, 1},
                                                       {ENormalization::BySquareRoot, 1 / std::sqrt(3)},
                                                       {ENormalization::ByCount, 1 / 3.0}};
    const Channels input = NoiseChannels(3, kFrames);
    for (const auto& [normalization, gain] : cases) {
        const NormalizationSettings statics{.eNormalization = normalization};
        const CTestEngine mix(Routed(EProcessorKind::Mix, 0x7, 0x1, &statics), {0x7, 0x1});
        EXPECT_LT(ErrorDb(mix.Run(input)[0], Delayed(Mixed(Mixed(input[0], input[1]), input[2]), kBlock, gain)), -130);

        const CTestEngine dispatch(Routed(EProcessorKind::Dispatch, 0x1, 0x7, &statics), {0x1, 0x7});
        for (const Signal& output : dispatch.Run({input[0]}))
            EXPECT_LT(ErrorDb(output, Delayed(input[0], kBlock, gain)), -130);
    }
}

// Both sections write output 0. The mix averages inputs 1 and 2 by its own count of two, giving
// 0.5, and must add to the passed-through input 0 instead of overwriting it.
TEST(Mix, AddsItsScaledSumToWhatAnotherSectionWrote)
{
    const Mix::StaticSettings average{.eNormalization = ENormalization::ByCount};
    CDeclaratorBuilder graph = OneUnit(EProcessorKind::PassThrough);
    graph.Section(u"mix", EProcessorKind::Mix).Unit(u"unit", 0x6, 0x1, &average);

    const Channels input = NoiseChannels(3, kFrames);
    const Signal expected = Mixed(Delayed(input[0], kBlock), Delayed(Mixed(input[1], input[2]), kBlock, 0.5));
    EXPECT_LT(ErrorDb(CTestEngine(graph, {0x7, 0x1}).Run(input)[0], expected), -130);
}

// The matrix holds one row for each output: {0.5, 2} mixes both inputs into the first, and {0, 0}
// silences the second. The settings object is a temporary that is gone before Run, so the unit
// can't rely on it afterwards.
TEST(GainMatrix, StartsAsTheIdentityAndKeepsItsOwnCopyOfAMatrix)
{
    const GainMatrix::StaticSettings statics{.nMaxInputs = 2, .nMaxOutputs = 2};
    const CTestEngine engine(Routed(EProcessorKind::GainMatrix, 0x30, 0x3, &statics), {0x30, 0x3});
    const Channels input = NoiseChannels(2, kFrames);
    EXPECT_EQ(engine.Run(input), (Channels{Delayed(input[0], kBlock), Delayed(input[1], kBlock)}));

    engine->Flush();
    ASSERT_OK(engine.Unit().WriteUserSettings(GainMatrix::UserSettingsBase{2, 2, {0.5f, 2, 0, 0}}));
    EXPECT_EQ(engine.Run(input),
              (Channels{Mixed(Delayed(input[0], kBlock, 0.5), Delayed(input[1], kBlock, 2)), Signal(kFrames)}));
}

// Rows and columns are speaker numbers here, not positions among the channels present. Only
// speaker 2 arrives, so column 2 counts: 0.5 for output speaker 0 and 0.25 for speaker 2. The
// nines stand where an input or output is absent and would spoil the result if used. Output
// speaker 3 lies outside the 3 x 3 matrix and stays silent.
TEST(GainMatrix, IndexesBySpeakerAndPassesOverAbsentOnes)
{
    const GainMatrix::StaticSettings statics{.nMaxInputs = 3, .nMaxOutputs = 3, .bChannelIndexing = true};
    const CTestEngine engine(Routed(EProcessorKind::GainMatrix, 0x6, 0xD, &statics), {0x4, 0xD});
    ASSERT_OK(engine.Unit().WriteUserSettings(GainMatrix::UserSettingsBase{3, 3, {9, 9, 0.5f, 9, 9, 9, 9, 9, 0.25f}}));

    const Signal centre = Noise(kFrames, 1);
    EXPECT_EQ(engine.Run({centre}),
              (Channels{Delayed(centre, kBlock, 0.5), Delayed(centre, kBlock, 0.25), Signal(kFrames)}));
}

TEST(RoutingKinds, RefuseWhatTheyCannotRun)
{
    CLogCapture log;
    const GainMatrix::StaticSettings oneByOne{.nMaxInputs = 1, .nMaxOutputs = 1};
    const std::pair<CDeclaratorBuilder, std::string> cases[] = {
        {Routed(EProcessorKind::PassThrough, 0x3, 0x1, nullptr), "Signal layout incompatible with PassThrough block"},
        {OneUnit(EProcessorKind::Mix), "Signal layout incompatible with Mix block processor"},
        {OneUnit(EProcessorKind::Dispatch), "Signal layout incompatible with Dispatch block processor"},
        {OneUnit(EProcessorKind::GainMatrix, &oneByOne), "Signal layout incompatible with GainMatrix block processor"},
        {OneUnit(EProcessorKind::GainMatrix), "Static settings missing for GainMatrix block processor"},
    };
    // A graph that can't run still yields an engine object; the failure is read from Status().
    for (const auto& [graph, message] : cases)
        EXPECT_TRUE(log.Reported(CTestEngine(graph).Status(), Result::InvalidParameter, message));

    const CTestEngine engine(OneUnit(EProcessorKind::GainMatrix, &oneByOne), {0x1, 0x1});
    // 2^32 times 2^32 is 2^64, which wraps to 0 in 64 bits, so a check of the product alone would
    // take this matrix for an empty one.
    const GainMatrix::UserSettingsBase overflowing{Bit(32), Bit(32), {1}};
    EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(overflowing), Result::InvalidParameter, "Invalid size"));
}

} // namespace
} // namespace OrvaneXPE2::SBP
