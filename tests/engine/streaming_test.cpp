// How audio travels through an engine, and what changes in mid-stream do to it.

#include "engine/processors/analysers/vu_meter.h"
#include "engine/processors/routing/delay.h"
#include "tests/engine/test_engine.h"
#include "tests/support/heap_probe.h"

#include <atomic>
#include <limits>
#include <pthread.h>

// The linker sends this program's calls of pthread_mutex_lock, which every standard lock ends in, through here.
// Not thread-local: MinGW reaches such a variable through a lock, which would come back here.
std::atomic<std::size_t> g_locksTaken = 0;
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
{
    // Counted before the real call, so a lock that has to wait is included; the counter covers all
    // threads.
    ++g_locksTaken;
    return __real_pthread_mutex_lock(mutex);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace OrvaneXPE2 {
namespace {

using namespace Testing;
using enum EProcessorKind;

constexpr std::size_t kBlock = 64;
constexpr StreamFormat kStereo{.blockFrames = kBlock};
// Longer than a block and no multiple of one (4 * 64 + 44), so the delay reads across block
// boundaries.
constexpr std::size_t kEcho = 300;
// The default equals the maximum, so a request for a single sample more must be refused.
constexpr SBP::Delay::StaticSettings kEchoSettings{.maxDelay = SBPPeriod::Samples(kEcho),
                                                   .defaultDelay = SBPPeriod::Samples(kEcho)};
const Signal kResponse = Noise(5 * kBlock, 9, 0.1f);
// Keeps a pointer into kResponse, which therefore has to be defined first and never resized.
const FirDataHeader kResponseHeader{kResponse.size(), kResponse.data()};

/// History, tails, spectra and a partitioned filter on the left channel, and a stage that changes nothing.
CDeclaratorBuilder RichGraph()
{
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"echo", Delay, &kEchoSettings);
    AddUnit(graph, u"forward", ForwardPadded);
    // The mask 0x2 lets the right channel pass the stage as a spectrum while the filter works on
    // the left one alone.
    graph.Stage(u"fir", 0x2).Section(u"fir", FIR).Unit(u"fir");
    graph.Filter(u"filter", 0x1, 0x1).DataSet(u"taps", 0, 48000, &kResponseHeader);
    AddUnit(graph, u"inverse", InversePadded);
    return AddUnit(graph, u"idle", PassThrough);
}

// The range first to first + count must lie within every channel.
Channels Slice(const Channels& channels, std::size_t first, std::size_t count)
{
    Channels slice;
    for (const Signal& channel : channels)
        slice.emplace_back(channel.data() + first, channel.data() + first + count);
    return slice;
}

/// Runs `input` in portions, and calls `between` after each.
template <class Action>
Channels RunInPortions(const CTestEngine& engine, const Channels& input, std::size_t portion, Action between)
{
    // The last portion may be shorter: 2000 frames in portions of 480 end with one of 80.
    // `between` runs after that one too. A change made there is taken up by the next Run, before
    // it processes anything.
    Channels output(CountBits(engine->Layout().outputs));
    for (std::size_t first = 0; first < input[0].size(); first += portion) {
        const Channels piece = engine.Run(Slice(input, first, std::min(portion, input[0].size() - first)));
        for (std::size_t channel = 0; channel < output.size(); ++channel)
            output[channel].insert(output[channel].end(), piece[channel].begin(), piece[channel].end());
        between();
    }
    return output;
}

// m_undisturbed comes from a separate engine with the same graph and input, so m_engine starts
// fresh and any difference is due to what a test does to it. Members are initialised in order, so
// m_input has to come first. Its 2000 frames are 31 blocks and 16 frames, so runs also end inside
// a block.
class Streaming : public testing::Test {
protected:
    const Channels m_input = NoiseChannels(2, 2000);
    const Channels m_undisturbed = CTestEngine(RichGraph(), kStereo).Run(m_input);
    const CTestEngine m_engine{RichGraph(), kStereo};
};

TEST_F(Streaming, OutputDoesNotDependOnHowFramesAreCut)
{
    // Ties the yardstick of the other tests to an independent convolution: 300 frames of echo plus
    // two blocks of 64 for the padded transform make 428 frames of latency.
    EXPECT_LT(ErrorDb(m_undisturbed[0], Delayed(Convolved(m_input[0], kResponse), kEcho + 2 * kBlock)), -100);
    // Portions below, at and above a block must agree bit for bit, hence EXPECT_EQ and not an
    // error limit.
    for (const std::size_t portion : {1, 7, 63, 64, 65, 480}) {
        m_engine->Flush();
        EXPECT_EQ(RunInPortions(m_engine, m_input, portion, [] {}), m_undisturbed) << portion;
    }
}

TEST_F(Streaming, TakesNoLock)
{
    const Signal input = Interleaved(m_input);
    Signal output(input.size());
    // Read after the buffers are allocated and directly before Process, so that only locks taken
    // while processing are counted.
    const std::size_t before = g_locksTaken;
    m_engine->Process(input.data(), m_input[0].size(), output.data());
    EXPECT_EQ(g_locksTaken, before);

    Log(LogLevel::Error, u"takes the log lock");
    EXPECT_GT(g_locksTaken, before) << "locks are not being counted";
}

TEST_F(Streaming, NoInputAndSamplesThatAreNotFiniteAreSilence)
{
    // The expected output has plain zeros at the two bad samples and in the second half. Equality
    // then shows that each bad sample is replaced alone, without harm to its neighbours or the
    // other channel.
    Channels input = m_input;
    for (Signal& channel : input)
        std::fill(channel.begin() + 1000, channel.end(), 0.0f);
    input[0][5] = input[1][6] = 0;
    const Signal expected = Interleaved(CTestEngine(RichGraph(), kStereo).Run(input));

    input[0][5] = std::numeric_limits<float>::quiet_NaN();
    input[1][6] = -std::numeric_limits<float>::infinity();
    Signal inPlace = Interleaved(input);
    m_engine->Process(inPlace.data(), 1000, inPlace.data());
    // Null input means silence. Two interleaved channels put frame 1000 at index 2000. The call
    // before it reads and writes the same buffer.
    m_engine->Process(nullptr, 1000, &inPlace[2000]);
    EXPECT_EQ(inPlace, expected);
}

TEST_F(Streaming, ABlockThatOverflowsComesOutSilent)
{
    // The gain sits behind the inverse transform, so it turns finished samples into infinities, or
    // NaN where they are zero.
    ASSERT_OK(m_engine.Unit(u"idle").SetGain(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(Peak(Interleaved(m_engine.Run(m_input))), 0);
}

TEST_F(Streaming, SwitchingAStageInMidBlockLosesNoFrameHistoryOrTail)
{
    auto& idle = m_engine.Find<CXPEStage>(u"idle");
    // 100 frames are one block and 36 frames, so the first switch falls inside a block. The stage
    // changes nothing when enabled, so both states must give identical bits.
    EXPECT_EQ(RunInPortions(m_engine, m_input, 100, [&] { ASSERT_OK(idle.SetEnabled(!idle.IsEnabled())); }),
              m_undisturbed);
}

TEST_F(Streaming, AUnitOutOfUseOnlyWithinOneReconfigurationKeepsItsAudio)
{
    // Inside Reconfigure the two calls count as one change whose net effect is nil. Applied
    // singly, the first would take the unit out of use, and it would then start again from
    // silence.
    auto& lastSection = m_engine.Find<CStageSection>(u"idle/idle");
    const auto offAndOn = [&] {
        RETURN_IF_FAILED(lastSection.SetEnabled(false));
        return lastSection.SetEnabled(true);
    };
    EXPECT_EQ(RunInPortions(m_engine, m_input, 100, [&] { ASSERT_OK(m_engine->Reconfigure(offAndOn)); }),
              m_undisturbed);
}

TEST_F(Streaming, AUnitThatReturnsToUseStartsFromSilence)
{
    m_engine.Run(m_input);
    ASSERT_OK(m_engine.Unit(u"idle").SetEnabled(false));
    // The wait of 128 frames is shorter than the 300-frame echo. Had the delay kept its history,
    // old audio would still be due when the unit returns, and the last run would not be silent.
    const Channels silence(2, Signal(2 * kBlock));
    m_engine.Run(silence);
    ASSERT_OK(m_engine.Unit(u"idle").SetEnabled(true));
    EXPECT_EQ(m_engine.Run(silence), silence);
}

TEST_F(Streaming, ANewRateStartsFromSilence)
{
    m_engine.Run(m_input);
    ASSERT_OK(m_engine->ChangeFrequency(44100));
    // 1000 frames outlast the echo, the two blocks of latency and the 320 taps, 748 frames
    // together, so anything left over would show.
    const Channels silence(2, Signal(1000));
    EXPECT_EQ(m_engine.Run(silence), silence);
}

TEST_F(Streaming, ALongerFilterMeetsTheHistoryThatTheShorterOneKept)
{
    Common::AlignedVector<float> padded(kResponse.begin(), kResponse.end());
    const auto lengthen = [&] {
        // The added taps are zeros, so the response is unchanged while the filter grows from 320
        // to 384 taps and onwards. The output may differ by rounding only; lost history would
        // leave a gap well above the limit.
        padded.resize(padded.size() + kBlock);
        ASSERT_OK(m_engine.Find<CFilterDataSet>(u"fir/fir/fir/filter/taps").SetTaps(padded));
    };
    EXPECT_LT(ErrorDb(RunInPortions(m_engine, m_input, 500, lengthen)[0], m_undisturbed[0]), -120);
}

// Each refusal must name its own reason and have no side effect on the audio. The round is
// repeated after every portion, three times for 2000 frames in portions of 700.
TEST_F(Streaming, RefusedChangesLeaveTheAudioUntouched)
{
    DescriptorHandle unusable = 0;
    // A FIR unit without a filter can be registered; only SetDescriptor refuses it.
    ASSERT_OK(DescriptorReg(OneUnit(FIR).Finish(), unusable));
    auto& taps = m_engine.Find<CFilterDataSet>(u"fir/fir/fir/filter/taps");
    const SBP::Delay::UserSettings tooLong{SBPPeriod::Samples(kEcho + 1)};

    CLogCapture log;
    const auto refusals = [&] {
        using enum Result;
        EXPECT_TRUE(log.Reported(m_engine->ChangeChannelMasks(0x3, 0), InvalidParameter,
                                 "SetOChan: Empty channel mask not allowed"));
        EXPECT_TRUE(log.Reported(m_engine->ChangeFrequency(999), OutOfBounds, "Audio frequency must be > 1000 Hz"));
        // 3 fails the test for a power of two; 2 passes it and so reaches the lower limit.
        EXPECT_TRUE(log.Reported(m_engine->ChangeBlockSize(3), InvalidParameter, "Block size must be a power of 2"));
        EXPECT_TRUE(log.Reported(m_engine->ChangeBlockSize(2), OutOfBounds, "Block size must be > 4"));
        EXPECT_TRUE(log.Reported(m_engine->ChangeBlockSize(1 << 18), InvalidParameter, "Block size is too large"));
        EXPECT_TRUE(log.Reported(m_engine.Find<CXPEStage>(u"inverse").SetEnabled(false), InvalidParameter,
                                 "Unexpected non wave signal"));
        EXPECT_TRUE(log.Reported(m_engine.Find<CStageSection>(u"fir/fir").SetDataSetId(7), NotFound,
                                 "Could not find an appropriate filter for data set 7"));
        EXPECT_TRUE(log.Reported(m_engine->SetDescriptor(unusable, nullptr), InvalidParameter, "needs a filter"));
        EXPECT_TRUE(log.Reported(taps.SetTaps({1, HUGE_VALF}), InvalidParameter, "Filter taps must be finite"));
        EXPECT_TRUE(log.Reported(m_engine.Unit(u"echo").WriteUserSettings(tooLong), InvalidParameter,
                                 "Delay exceeds the maximal value 301 300"));
    };
    EXPECT_EQ(RunInPortions(m_engine, m_input, 700, refusals), m_undisturbed);
    // Unregistering succeeds only if the refused SetDescriptor left no hold on the descriptor.
    EXPECT_OK(DescriptorUnreg(unusable));
    EXPECT_FALSE(m_engine->IsBusy());
}

// Every round lets the change get further before an allocation fails, until it succeeds. A failed
// round must report OutOfMemory and then continue the audio exactly where it stood. Had the new
// channel masks stayed behind, Run would throw, as it would expect three channels.
TEST_F(Streaming, RunningOutOfMemoryAnywhereInAChangeUndoesAllOfIt)
{
    auto& idle = m_engine.Find<CXPEStage>(u"idle");
    const auto change = [&] {
        RETURN_IF_FAILED(m_engine->ChangeBlockSize(4 * kBlock));
        RETURN_IF_FAILED(m_engine->ChangeChannelMasks(0x7, 0x7));
        return idle.SetEnabled(false);
    };

    std::size_t failAt = 0;
    for (;; ++failAt) {
        m_engine->Flush();
        m_engine.Run(Slice(m_input, 0, 1000));
        Result result{};
        {
            // The probe ends with this scope, so the comparison below can use the heap again.
            const CHeapProbe heap(failAt);
            result = m_engine->Reconfigure(change);
        }
        // Success leaves a new block size and three channels, so there is nothing to compare with
        // m_undisturbed.
        if (!Failed(result))
            break;
        ASSERT_EQ(result, Result::OutOfMemory);
        ASSERT_EQ(m_engine.Run(Slice(m_input, 1000, 1000)), Slice(m_undisturbed, 1000, 1000)) << failAt;
    }
    // Guards against a loop that ends early and so tests hardly any point of failure.
    EXPECT_GT(failAt, 10u);
}

TEST(Routing, WithoutStagesCommonChannelsComeThroughOneBlockLate)
{
    const CTestEngine engine(RichGraph(), {.inputs = 0x6, .outputs = 0x3, .rate = 1000, .blockFrames = 4});
    const std::u16string_view names[] = {u"nowhere"};
    // Starts at a value other than 0, so the check shows that SelectStages writes it.
    std::size_t found = 9;
    ASSERT_OK(engine->SelectStages(names, &found));
    EXPECT_EQ(found, 0u);

    const Channels input = NoiseChannels(2, 50);
    // Inputs 0x6 and outputs 0x3 share only bit 1, which is the first input channel and the second
    // output channel. The other output has no source and stays silent.
    EXPECT_EQ(engine.Run(input), (Channels{Signal(50), Delayed(input[0], 4)}));
}

TEST(Routing, AChannelThatStaysKeepsItsHistoryWhenAnotherJoins)
{
    // Each gate unit serves one channel, so switching the left one changes which channels the
    // delay in front has to handle. The right channel must not notice.
    CDeclaratorBuilder graph = OneUnit(Delay, &kEchoSettings);
    graph.Stage(u"gate").Section(u"gate", PassThrough).Unit(u"left", 0x1).Unit(u"right", 0x2);
    const CTestEngine engine(graph, kStereo);
    auto& left = engine.Find<CSectionUnit>(u"gate/gate/left");

    const Channels input = NoiseChannels(2, 2000);
    const Channels output = RunInPortions(engine, input, 128, [&] { ASSERT_OK(left.SetEnabled(!left.IsEnabled())); });
    EXPECT_EQ(output[1], Delayed(input[1], kBlock + kEcho));
    EXPECT_EQ(Peak(output[0]), 0) << "the left channel is never in use for as long as its delay, fading out included";
}

TEST(Routing, AnAnalyserMayListenToAChannelThatItsStageTransforms)
{
    using Levels = std::span<const float>;
    const SBP::VUMeter::StaticSettings meter{
        .levelCallback = [](void* reports, Levels, Levels) { ++*static_cast<int*>(reports); },
        .fMinLeveldB = -60,
        .defaultUpdatePeriod = SBPPeriod::Samples(kBlock)};
    CDeclaratorBuilder graph = OneUnit(ForwardOverlapSave);
    // Section adds to the stage that OneUnit opened, so the meter stands beside the forward
    // transform and must still read samples, not the spectra that replace them.
    graph.Section(u"meter", VUMeter).Unit(u"meter", ANY_INPUT, COPY_INPUT, &meter);
    // Declared before the engine, so it outlives it; the engine hands its address to the callback
    // as the host pointer.
    int reports = 0;
    const CTestEngine engine(AddUnit(graph, u"inverse", InverseOverlapSave), kStereo, &reports);

    const Channels input = NoiseChannels(2, 500);
    EXPECT_LT(ErrorDb(engine.Run(input)[0], Delayed(input[0], kBlock)), -100);
    EXPECT_GT(reports, 0);
}

TEST(Routing, EveryErrorGivesItsMessage)
{
    // The return type is deduced without a reference, so each case gets a builder of its own and
    // not a reference into a temporary.
    const auto stage = [](ChannelMask passThrough = 0) {
        return CDeclaratorBuilder(u"graph").Stage(u"s", passThrough);
    };
    // The first case ends with a spectrum at the output, the second feeds samples to an inverse
    // transform, and the third writes to the channel that its stage passes through.
    const std::pair<CDeclaratorBuilder, std::string> cases[] = {
        {OneUnit(ForwardOverlapSave), "TraceChan: Unexpected non wave signal at the end of the processing chain"},
        {stage().Section(u"x", InversePadded).Unit(u"u"),
         "Routing error in section s/x: input signal type incompatible with the signal block processor"},
        {stage(0x1).Section(u"x", PassThrough).Unit(u"u", 0x2, 0x1),
         "TraceEnd: Routing error in stage s: cannot use locked channel as output"},
        {stage()
             .Section(u"a", PassThrough)
             .Unit(u"u", 0x1, 0x1)
             .Section(u"b", ForwardPadded)
             .Unit(u"u", 0x1, 0x2)
             .Stage(u"t", 0x1)
             .Section(u"c", InversePadded)
             .Unit(u"u", 0x2),
         "Routing error in stage s: cannot output different signal types on the same channel"},
    };
    CLogCapture log;
    for (const auto& [graph, message] : cases)
        EXPECT_TRUE(log.Reported(CTestEngine(graph).Status(), Result::InvalidParameter, message));
}

} // namespace
} // namespace OrvaneXPE2
