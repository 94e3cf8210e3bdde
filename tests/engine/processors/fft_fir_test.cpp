#include "engine/processors/routing/delay.h"
#include "tests/engine/test_engine.h"
#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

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

constexpr float kOne = 1;
constexpr FirDataHeader kOneTap{1, &kOne};

/// A FIR unit with `taps`, and one of a single tap beside it, on the same spectra: two units with responses of their
/// own in one change.
CDeclaratorBuilder FirBesideAnother(const FirDataHeader& taps, const FirDataHeader& otherTaps = kOneTap)
{
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", ForwardOverlapSave);
    AddUnit(graph, u"unit", FIR).Filter(u"filter", ANY_INPUT, COPY_INPUT).DataSet(u"taps", 0, 48000, &taps);
    AddUnit(graph, u"other", FIR).Filter(u"filter", ANY_INPUT, COPY_INPUT).DataSet(u"taps", 0, 48000, &otherTaps);
    return AddUnit(graph, u"inverse", InverseOverlapSave);
}

/// What an engine of `FirBesideAnother` is first set up at, for `SetOtherOutOfUseAtAnotherFormat`.
constexpr StreamFormat kLongerBlocks{.inputs = 0x1, .outputs = 0x1, .blockFrames = 2 * kBlock};

/// Sets the other unit out of use, and the stream up anew at `kMono`: what that unit played last was made for the
/// format that the stream had before, so it has nothing to return with.
Result SetOtherOutOfUseAtAnotherFormat(const CTestEngine& engine)
{
    RETURN_IF_FAILED(engine.Find<CXPEStage>(u"other").SetEnabled(false));
    return engine.ChangeFormat(kMono);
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

TEST(Fir, AfterAChangeBothEchoesHearAllTheHistoryThatTheUnitKept)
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
    // Shorter for two blocks, too few to clean what it left behind in the old memory, then longer again.
    const auto briefly = [&] {
        RETURN_IF_FAILED(setEcho(9));
        engine.Run({Signal(2 * kBlock, 1)});
        return setEcho(25);
    };

    // After ones and a change, silence gives back a block of ones for each that was remembered and for the one that was
    // still waiting. The unit keeps as much history as the longest echo that it has had, so an echo that gets shorter,
    // or longer within that, hears all of its past, also after a shorter one for two blocks; one longer than ever hears
    // what was kept. The first block fades the old echo, whole, into the new: where only the old one meets a one, its
    // ramp leaves a little less than half a block.
    const double faded = 0.5 - 0.5 / kBlock;
    const std::pair<std::function<Result()>, double> changes[] = {
        {[&] { return setEcho(30); }, 1},    {[&] { return setEcho(9); }, 10},
        {[&] { return setEcho(25); }, 26},   {[&] { return setEcho(40); }, 32 + faded},
        {[&] { return sitOut(bypass); }, 0}, {[&] { return sitOut(disable); }, 0},
        {[&] { return briefly(); }, 26}};
    for (const auto& [change, blocks] : changes) {
        engine.Run({ones});
        ASSERT_OK(change());
        const Signal output = engine.Run({silence})[0];
        const double heard = std::reduce(output.begin(), output.end(), 0.0) / kBlock;
        EXPECT_NEAR(heard, blocks, 1e-3);
        for (std::size_t block = 1; block * kBlock < output.size(); ++block) {
            const double mean = std::reduce(&output[block * kBlock], &output[block * kBlock] + kBlock, 0.0) / kBlock;
            EXPECT_NEAR(mean, std::round(mean), 1e-3) << block;
        }
    }
}

TEST(Fir, ANewResponseOfAnyLengthIsMadeReadyBesideTheOldOneAndCrossFadesWithItWhole)
{
    // Calls of ten blocks, as an audio engine's periods, with the filters' steps between them. The long responses
    // reach further back than the audio over which a change is made ready.
    constexpr std::size_t kCall = 10 * kBlock;
    constexpr std::size_t kCallsApart = 30;
    const std::size_t longTaps = 200 * kBlock - 3, shortTaps = 50 * kBlock;
    // Shorter, longer again, as long, which keeps the unit's memory and what it has worked out ahead from it.
    const std::vector<Signal> responses = {Noise(longTaps, 2, 0.02f), Noise(shortTaps, 3, 0.05f),
                                           Noise(longTaps, 4, 0.02f), Noise(longTaps, 5, 0.02f)};
    const Signal input = Noise((responses.size() + 1) * kCallsApart * kCall, 1);
    const DataSet sets[] = {{0, 48000, {responses[0].size(), responses[0].data()}}};
    const CTestEngine engine(FirGraph(sets), kMono);
    Signal output(input.size());
    const auto play = [&](std::size_t call) {
        const CHeapProbe heap;
        engine->FormatFilters(kCall);
        engine->Process(input.data() + call * kCall, kCall, output.data() + call * kCall);
        EXPECT_EQ(heap.Calls(), 0u) << call;
    };

    // What each response gives, as if it had always played, and where it took over.
    std::vector<Signal> heard;
    heard.reserve(responses.size());
    for (const Signal& taps : responses)
        heard.push_back(Delayed(Convolved(input, taps), kBlock));
    std::vector<std::size_t> takeovers = {0};
    std::size_t call = 0;
    for (std::size_t change = 1; change < responses.size(); ++change) {
        while (call < change * kCallsApart)
            play(call++);
        ASSERT_OK(engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps")
                      .SetTaps({responses[change].begin(), responses[change].end()}));
        const std::size_t read = call;
        while (engine->IsFormatting())
            play(call++);
        // Spread over the audio, and landed within a tenth of a second of it, in the first block of its call.
        EXPECT_GT(call, read + 1);
        EXPECT_LE((call - read - 1) * kCall, 48000 / 10);
        takeovers.push_back((call - 1) * kCall);
    }
    while (call * kCall < input.size())
        play(call++);
    takeovers.push_back(input.size());

    // Each plays whole up to its takeover; then the block of the fade mixes both, whole; then the new one plays alone.
    Signal expected(input.size());
    for (std::size_t index = 0; index + 1 < takeovers.size(); ++index) {
        for (std::size_t i = takeovers[index]; i < takeovers[index + 1]; ++i) {
            const double t = static_cast<double>(i - takeovers[index] + 1) / kBlock;
            const double share = index == 0 || t > 1 ? 1 : t * t * (3 - 2 * t);
            const double old = index == 0 ? 0 : heard[index - 1][i];
            expected[i] = static_cast<float>(old + share * (heard[index][i] - old));
        }
    }
    for (std::size_t index = 0; index + 1 < takeovers.size(); ++index) {
        SCOPED_TRACE(index);
        const std::size_t begin = takeovers[index], length = takeovers[index + 1] - begin;
        EXPECT_LT(ErrorDb(std::span(output).subspan(begin, length), std::span(expected).subspan(begin, length)), -100);
    }
}

TEST(Fir, AResponseLongerThanAllThatWasKeptHearsSilenceBeforeIt)
{
    // The unit keeps ten blocks of input for its first response. A longer one hears those, and what comes while it is
    // made ready, and silence before them, as a room that fills: not a cut that moves on a block each block.
    constexpr std::size_t kCall = 10 * kBlock;
    constexpr std::size_t kKept = 10;
    const Signal first = Noise(kKept * kBlock - 3, 2, 0.05f), longer = Noise(400 * kBlock - 5, 3, 0.02f);
    const Signal input = Noise(100 * kCall, 1);
    const DataSet sets[] = {{0, 48000, {first.size(), first.data()}}};
    const CTestEngine engine(FirGraph(sets), kMono);
    Signal output(input.size());
    std::size_t call = 0;
    const auto play = [&] {
        const CHeapProbe heap;
        engine->FormatFilters(kCall);
        engine->Process(input.data() + call * kCall, kCall, output.data() + call * kCall);
        EXPECT_EQ(heap.Calls(), 0u) << call;
        ++call;
    };
    while (call < 20)
        play();
    ASSERT_OK(engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({longer.begin(), longer.end()}));
    const std::size_t read = call;
    while (engine->IsFormatting())
        play();
    const std::size_t takeover = (call - 1) * kCall;
    while (call * kCall < input.size())
        play();
    // Reaching past what was kept for the whole of the comparison.
    ASSERT_LT(takeover + 50 * kBlock, read * kCall + longer.size() - kKept * kBlock);

    // A block's spectrum holds the block before too, which the oldest one kept brings no further: the input that was
    // kept starts with its own block, one of the stream's latency behind the last one that played.
    Signal recorded = input;
    std::fill_n(recorded.begin(), read * kCall - (kKept + 1) * kBlock, 0.0f);
    const Signal old = Delayed(Convolved(input, first), kBlock);
    const Signal heard = Delayed(Convolved(recorded, longer), kBlock);
    Signal expected = old;
    for (std::size_t i = takeover; i < input.size(); ++i) {
        const double t = std::min(1.0, static_cast<double>(i - takeover + 1) / kBlock);
        expected[i] = static_cast<float>(old[i] + t * t * (3 - 2 * t) * (heard[i] - old[i]));
    }
    EXPECT_LT(ErrorDb(output, expected), -100);
}

/// Packed taps whose data is damaged from `damagedAt` on: reading that far fails, and says so.
class CDamagedTaps final : public APackedTaps {
public:
    CDamagedTaps(std::size_t count, std::size_t damagedAt) : m_count(count), m_damagedAt(damagedAt) {}

    std::size_t Count() const override { return m_count; }
    Result Open(std::unique_ptr<AReader>& reader) const override
    {
        reader = std::make_unique<CReader>(m_damagedAt);
        return Result::Ok;
    }

private:
    class CReader final : public AReader {
    public:
        explicit CReader(std::size_t intact) : m_intact(intact) {}
        Result Read(std::span<float> taps) override
        {
            if (taps.size() > m_intact)
                return ReportError("CDamagedTaps::Read", Result::CannotRead, u"The taps are damaged");
            m_intact -= taps.size();
            std::ranges::fill(taps, 0.01f);
            return Result::Ok;
        }

    private:
        std::size_t m_intact;
    };

    std::size_t m_count;
    std::size_t m_damagedAt;
};

TEST(Fir, ARefusedTakeoverIsTriedAgainAfterTheNextReadOfSettingsWhileThePreviousResponsePlaysOn)
{
    // A new response is ready, but waits with the change in hand for a unit that returns with one on its way. That
    // one turns out to be damaged, and the unit has nothing else to return with: what it played last was made for
    // the format that the stream had before. The return is refused once settings are read, and the takeover with it,
    // until they are read again.
    constexpr std::size_t kCall = 10 * kBlock, kCallsPerRead = 6;
    const Signal input = Noise(40 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(2 * kBlock - 3, 3, 0.05f);
    const FirDataHeader beforeHeader{before.size(), before.data()};
    const CTestEngine engine(FirBesideAnother(beforeHeader), kLongerBlocks);
    auto& other = engine.Find<CXPEStage>(u"other");
    ASSERT_OK(SetOtherOutOfUseAtAnotherFormat(engine));

    CLogCapture log;
    Signal output(input.size());
    std::size_t call = 0;
    const auto play = [&] {
        if (call % kCallsPerRead == 0)
            engine->AfterSettingsRead();
        engine->FormatFilters(kCall);
        engine->Process(input.data() + call * kCall, kCall, output.data() + call * kCall);
        ++call;
    };
    while (call < 6)
        play();
    ASSERT_OK(engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({after.begin(), after.end()}));
    play();
    play();
    ASSERT_OK(engine->Reconfigure([&] {
        RETURN_IF_FAILED(engine.Find<CFilterDataSet>(u"other/other/other/filter/taps")
                             .SetPackedTaps(std::make_shared<CDamagedTaps>(30 * kBlock, 30 * kBlock - 1)));
        return other.SetEnabled(true);
    }));
    while (engine->IsWaiting() && call < 40)
        play();
    const std::size_t refused = call - 1;
    ASSERT_FALSE(engine->IsWaiting());
    ASSERT_TRUE(engine->IsFormatting());
    while (engine->IsFormatting() && call < 40)
        play();
    const std::size_t landed = call - 1;
    while (call * kCall < input.size())
        play();

    // The first read after the refusal lets it take over, once the other unit has gone back to where it was.
    EXPECT_EQ(landed, (refused / kCallsPerRead + 1) * kCallsPerRead) << "refused in call " << refused;
    EXPECT_GT(landed, refused + 1);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("The taps are damaged"));
    const Signal old = Delayed(Convolved(input, before), kBlock), own = Delayed(Convolved(input, after), kBlock);
    const std::size_t takeover = landed * kCall;
    EXPECT_LT(ErrorDb(std::span(output).first(takeover), std::span(old).first(takeover)), -100);
    const std::size_t settled = takeover + after.size() + 2 * kBlock;
    EXPECT_LT(ErrorDb(std::span(output).subspan(settled), std::span(own).subspan(settled, input.size() - settled)),
              -100);
}

constexpr std::size_t kCall = 10 * kBlock, kCallsPerRead = 6;

/// In one change of an engine of `FirBesideAnother`, gives the unit `taps` and brings the other back with a response
/// that turns out to be damaged once it is two blocks into its taps.
Result ChangeAndBringBackTheOtherDamaged(const CTestEngine& engine, const Signal& taps)
{
    return engine->Reconfigure([&] {
        RETURN_IF_FAILED(
            engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({taps.begin(), taps.end()}));
        RETURN_IF_FAILED(engine.Find<CFilterDataSet>(u"other/other/other/filter/taps")
                             .SetPackedTaps(std::make_shared<CDamagedTaps>(30 * kBlock, 2 * kBlock)));
        return engine.Find<CXPEStage>(u"other").SetEnabled(true);
    });
}

/// Plays the input in calls of ten blocks, as an audio engine's periods, with the filters' steps before each. Every
/// sixth reads settings first, as a client does; the others must not touch the heap, nor write to `log`, if given:
/// what they have to report waits for the next read. While `heapFails`, no allocation succeeds in any call.
struct CPeriods {
    const CTestEngine& engine;
    const Signal& input;
    const CLogCapture* log = nullptr;
    Signal output = Signal(input.size());
    std::size_t call = 0;
    bool heapFails = false;

    void Play()
    {
        const bool reads = call % kCallsPerRead == 0;
        const std::size_t lines = log ? log->Lines().size() : 0;
        std::size_t heapCalls = 0;
        {
            const CHeapProbe heap(heapFails ? std::optional<std::size_t>(0) : std::nullopt, true);
            if (reads)
                engine->AfterSettingsRead();
            engine->FormatFilters(kCall);
            engine->Process(input.data() + call * kCall, kCall, output.data() + call * kCall);
            heapCalls = heap.Calls();
        }
        EXPECT_TRUE(reads || heapCalls == 0) << heapCalls << " heap calls in call " << call;
        EXPECT_TRUE(reads || !log || log->Lines().size() == lines) << "logged in call " << call;
        ++call;
    }

    void PlayTo(std::size_t end)
    {
        while (call < end)
            Play();
    }

    /// Plays while a filter is formatted, up to call `end`; gives the call from which what it formatted plays.
    std::size_t PlayWhileFormatting(std::size_t end)
    {
        std::size_t landed = call;
        while (engine->IsFormatting() && call < end) {
            landed = call;
            Play();
        }
        return landed;
    }
};

/// Whether `output` is `old` up to frame `takeover`, both whole across the block of the cross-fade that starts there,
/// and `own` from then on.
testing::AssertionResult TakesOver(std::span<const float> output, std::span<const float> old,
                                   std::span<const float> own, std::size_t takeover)
{
    takeover = std::min(takeover, output.size());
    Signal expected(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(output.size()));
    for (std::size_t i = takeover; i < output.size(); ++i) {
        const double t = std::min(1.0, static_cast<double>(i - takeover + 1) / kBlock);
        expected[i] = static_cast<float>(old[i] + t * t * (3 - 2 * t) * (own[i] - old[i]));
    }
    const double before = ErrorDb(output.first(takeover), std::span(expected).first(takeover));
    const double after = ErrorDb(output.subspan(takeover), std::span(expected).subspan(takeover));
    const bool isOldWhole = takeover == 0 || before < -100;
    if (isOldWhole && after < -100)
        return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure();
    if (!isOldWhole)
        failure << "the old response is off by " << before << " dB before frame " << takeover << "; ";
    return failure << "the fade and the new one are off by " << after << " dB from frame " << takeover;
}

TEST(Fir, AChangeRefusedForWantOfMemoryLetsTheResponseOnItsWayTakeOverInTime)
{
    // A new response is on its way when a change that would replace it runs out of memory, at each of its allocations
    // in turn. The one on its way goes on, and lands within a tenth of a second of the call that read it; a change
    // that gets by without what failed lands as well. Neither takeover uses the heap.
    const Signal input = Noise(48 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(60 * kBlock - 3, 3, 0.05f),
                 refused = Noise(40 * kBlock - 5, 4, 0.05f);
    const Signal old = Delayed(Convolved(input, before), kBlock), own = Delayed(Convolved(input, after), kBlock),
                 replacing = Delayed(Convolved(input, refused), kBlock);
    const DataSet sets[] = {{0, 48000, {before.size(), before.data()}}};
    std::size_t refusals = 0;
    bool hasFailed = true;
    for (std::size_t failAt = 0; hasFailed; ++failAt) {
        const CTestEngine engine(FirGraph(sets), kMono);
        auto& taps = engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps");
        CPeriods calls{.engine = engine, .input = input};
        calls.PlayTo(kCallsPerRead);
        ASSERT_OK(taps.SetTaps({after.begin(), after.end()}));
        calls.PlayTo(2 * kCallsPerRead);
        Common::AlignedVector<float> refusedTaps(refused.begin(), refused.end());
        Result result{};
        {
            const CHeapProbe heap(failAt);
            result = taps.SetTaps(std::move(refusedTaps));
            hasFailed = heap.HasFailed();
        }
        if (Failed(result)) {
            ASSERT_EQ(result, Result::OutOfMemory) << failAt;
            ++refusals;
        }

        // One whose takeover finds its unit's memory missing waits for the next read of settings to make it.
        const std::size_t landed = calls.PlayWhileFormatting(40);
        calls.PlayTo(48);
        const std::size_t read = Failed(result) ? kCallsPerRead : 2 * kCallsPerRead;
        EXPECT_LE((landed - read) * kCall, 48000 / 10 + (Failed(result) ? 0 : kCallsPerRead * kCall))
            << "landed in call " << landed << ", failing at " << failAt;
        EXPECT_TRUE(TakesOver(calls.output, old, Failed(result) ? own : replacing, landed * kCall)) << failAt;
    }
    EXPECT_GT(refusals, 3u);
}

TEST(Fir, AChangeRefusedAfterItsResponseWasSetGoingLetsTheOneOnItsWayLandWithoutTheHeap)
{
    // A new response is on its way when a change of the filter, and of another unit that returns, runs out of memory
    // from each of its allocations onward: from some, once the change's own response and its memory are under way.
    // Nothing of the change is left to format, and the one on its way finds all that it needs at hand: whether the
    // heap comes back or not, it lands within a tenth of a second of the call that read it.
    const Signal input = Noise(48 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(60 * kBlock - 3, 3, 0.05f),
                 refused = Noise(40 * kBlock - 5, 4, 0.05f);
    const Signal old = Delayed(Convolved(input, before), kBlock), own = Delayed(Convolved(input, after), kBlock);
    const FirDataHeader beforeHeader{before.size(), before.data()};
    CDeclaratorBuilder graph = FirBesideAnother(beforeHeader);

    for (const bool heapComesBack : {true, false}) {
        std::size_t failAt = 0;
        for (;; ++failAt) {
            const CTestEngine engine(graph, kMono);
            auto& taps = engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps");
            auto& other = engine.Find<CXPEStage>(u"other");
            ASSERT_OK(other.SetEnabled(false));
            CPeriods calls{.engine = engine, .input = input};
            calls.PlayTo(kCallsPerRead);
            ASSERT_OK(taps.SetTaps({after.begin(), after.end()}));
            calls.PlayTo(2 * kCallsPerRead);
            Common::AlignedVector<float> refusedTaps(refused.begin(), refused.end());
            Result result{};
            {
                const CHeapProbe heap(failAt, true);
                result = engine->Reconfigure([&] {
                    RETURN_IF_FAILED(taps.SetTaps(std::move(refusedTaps)));
                    return other.SetEnabled(true);
                });
            }
            if (!Failed(result))
                break;
            ASSERT_EQ(result, Result::OutOfMemory) << failAt;

            calls.heapFails = !heapComesBack;
            const std::size_t landed = calls.PlayWhileFormatting(40);
            calls.PlayTo(48);
            EXPECT_LE((landed - kCallsPerRead) * kCall, 48000 / 10)
                << "landed in call " << landed << ", failing from " << failAt << (heapComesBack ? "" : " for good");
            EXPECT_TRUE(TakesOver(calls.output, old, own, landed * kCall))
                << "failing from " << failAt << (heapComesBack ? "" : " for good");
        }
        EXPECT_GT(failAt, 20u);
    }
}

TEST(Fir, ARestartThatRunsOutOfMemoryLetsTheResponseOnItsWayTakeOverInTime)
{
    // A restart formats at once what is on its way. When it runs out of memory, at each of its allocations in turn, the
    // units start again from silence in place, and the response on its way takes over once the engine next tries: in
    // the next call, which does not read settings, if the restart had made it ready.
    constexpr std::size_t kRestart = 9;
    const Signal input = Noise(48 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(60 * kBlock - 3, 3, 0.05f);
    const std::span<const float> restarted = std::span(input).subspan(kRestart * kCall);
    const Signal old = Delayed(Convolved(input, before), kBlock);
    const Signal oldAfter = Delayed(Convolved(restarted, before), kBlock),
                 ownAfter = Delayed(Convolved(restarted, after), kBlock);
    const DataSet sets[] = {{0, 48000, {before.size(), before.data()}}};
    std::size_t failAt = 0;
    for (;; ++failAt) {
        const CTestEngine engine(FirGraph(sets), kMono);
        CPeriods calls{.engine = engine, .input = input};
        calls.PlayTo(kCallsPerRead);
        ASSERT_OK(engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps({after.begin(), after.end()}));
        calls.PlayTo(kRestart);
        bool hasFailed = false;
        {
            const CHeapProbe heap(failAt);
            engine->Flush();
            hasFailed = heap.HasFailed();
        }
        if (!hasFailed)
            break;

        const std::size_t landed = calls.PlayWhileFormatting(40);
        calls.PlayTo(48);
        EXPECT_LE((landed - kCallsPerRead) * kCall, 48000 / 10)
            << "landed in call " << landed << ", failing at " << failAt;
        const std::span<const float> output(calls.output);
        EXPECT_LT(ErrorDb(output.first(kRestart * kCall), std::span(old).first(kRestart * kCall)), -100) << failAt;
        EXPECT_TRUE(TakesOver(output.subspan(kRestart * kCall), oldAfter, ownAfter, (landed - kRestart) * kCall))
            << failAt;
    }
    EXPECT_GT(failAt, 3u);
}

TEST(Fir, AfterAFormatChangeInMidStreamTheResponseForTheNewFormatPlaysAtOnce)
{
    const Signal at48 = Noise(20 * kBlock - 3, 2, 0.05f), at44 = Noise(15 * kBlock + 7, 3, 0.05f);
    const DataSet sets[] = {{0, 48000, {at48.size(), at48.data()}}, {0, 44100, {at44.size(), at44.data()}}};
    const Signal input = Noise(60 * kBlock, 1);
    const std::pair<StreamFormat, const Signal*> changes[] = {{{0x1, 0x1, 48000, 2 * kBlock}, &at48},
                                                              {{0x1, 0x1, 44100, kBlock}, &at44}};
    for (const auto& [format, taps] : changes) {
        const CTestEngine engine(FirGraph(sets), kMono);
        engine.Run({input});
        ASSERT_OK(engine.ChangeFormat(format));

        // The new format starts from silence, with nothing that plays before the response made for it.
        const Signal expected = Delayed(Convolved(input, *taps), format.blockFrames);
        EXPECT_LT(ErrorDb(engine.Run({input})[0], expected), -100) << format.rate << " Hz, " << format.blockFrames;
    }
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

TEST(Fir, AUnitOutOfUseWhoseNewResponseIsRefusedFormatsNothingInAnAudioCall)
{
    // New data is chosen for a unit out of use in a change that waits for another unit, which returns with a damaged
    // response: the change is refused, and the data goes back to what it was. The unit gave back what it had for the
    // new response, which the refusal drops, so it has nothing on its way and no audio call formats anything anew.
    const Signal input = Noise(48 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(60 * kBlock - 3, 3, 0.05f);
    const FirDataHeader beforeHeader{before.size(), before.data()};
    const CTestEngine engine(FirBesideAnother(beforeHeader), kLongerBlocks);
    auto& unit = engine.Find<CXPEStage>(u"unit");
    ASSERT_OK(SetOtherOutOfUseAtAnotherFormat(engine));
    const CLogCapture log;
    CPeriods calls{.engine = engine, .input = input, .log = &log};
    calls.PlayTo(6);
    ASSERT_OK(unit.SetEnabled(false));
    calls.PlayTo(12);
    engine->EndFades();
    ASSERT_NE(engine.Find<CUnitFilter>(u"unit/unit/unit/filter").Streaming(), nullptr);
    ASSERT_OK(ChangeAndBringBackTheOtherDamaged(engine, after));
    EXPECT_TRUE(engine->IsWaiting());
    calls.PlayTo(48); // CPeriods fails the test for any heap call in a call that does not read settings
    EXPECT_FALSE(engine->IsWaiting());
}

TEST(Fir, ChangesThatGiveAUnitOutOfUseNewDataWhileOneWaitsLandOrAreRefusedWithoutTheHeap)
{
    // A unit out of use that has played is given new data, then newer data in a second change that runs out of memory
    // at each of its allocations in turn. Either change may be the one that waits for another unit, which returns.
    // - The first waits, and the second adds a pair of stages that needs tables of its own. Refused, the second undoes
    //   only itself, and the first waits on. Applied, both land in an audio call, where the data that they replace
    //   goes unfreed.
    // - The second waits: one that cannot make the newer response ready is refused, or the takeover in an audio call
    //   would make it.
    const Signal input = Noise(60 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), first = Noise(30 * kBlock - 3, 3, 0.05f),
                 second = Noise(40 * kBlock - 5, 4, 0.05f), returning = Noise(60 * kBlock - 7, 5, 0.05f);
    const FirDataHeader beforeHeader{before.size(), before.data()};
    CDeclaratorBuilder graph = FirBesideAnother(beforeHeader);
    AddUnit(graph, u"padded", ForwardPadded);
    AddUnit(graph, u"unpadded", InversePadded);
    for (const bool firstWaits : {true, false}) {
        std::size_t failAt = 0;
        for (;; ++failAt) {
            SCOPED_TRACE(testing::Message()
                         << (firstWaits ? "the first waits" : "the second waits") << ", allocation " << failAt);
            const CTestEngine engine(graph, kMono);
            auto& taps = engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps");
            auto& other = engine.Find<CXPEStage>(u"other");
            ASSERT_OK(engine->SetEnabledChildren(0xF));
            ASSERT_OK(other.SetEnabled(false));
            CPeriods calls{.engine = engine, .input = input};
            calls.PlayTo(6);
            ASSERT_OK(engine.Find<CXPEStage>(u"unit").SetEnabled(false));
            calls.PlayTo(12);
            engine->EndFades();
            Common::AlignedVector<float> secondTaps(second.begin(), second.end());
            Common::AlignedVector<float> returningTaps(returning.begin(), returning.end());
            const auto bringBackOther = [&] {
                RETURN_IF_FAILED(
                    engine.Find<CFilterDataSet>(u"other/other/other/filter/taps").SetTaps(std::move(returningTaps)));
                return other.SetEnabled(true);
            };
            ASSERT_OK(engine->Reconfigure([&] {
                RETURN_IF_FAILED(taps.SetTaps({first.begin(), first.end()}));
                return firstWaits ? bringBackOther() : Result::Ok;
            }));
            ASSERT_EQ(engine->IsWaiting(), firstWaits);
            bool hasFailed = false;
            {
                const CHeapProbe heap(failAt);
                Ignore(engine->Reconfigure([&] {
                    RETURN_IF_FAILED(taps.SetTaps(std::move(secondTaps)));
                    return firstWaits ? engine->SetEnabledChildren(0x3F) : bringBackOther();
                }));
                hasFailed = heap.HasFailed();
            }
            calls.PlayTo(60); // CPeriods fails the test for any heap call in a call that does not read settings
            EXPECT_FALSE(engine->IsWaiting());
            EXPECT_FALSE(engine->IsFormatting());
            if (!hasFailed || testing::Test::HasFailure())
                break;
        }
        EXPECT_GT(failAt, 20u);
    }
}

TEST(Fir, AChangeRefusedWhileAnotherWaitsUndoesOnlyItself)
{
    // A unit that has played returns with a new response, a quarter, and the change waits for it. A later change of
    // the other unit's taps runs out of memory at each of its allocations in turn: the returning unit still comes back
    // with its new response, and the other plays on with what it had.
    const Signal input = Noise(48 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), refused = Noise(40 * kBlock - 5, 4, 0.05f);
    Signal both = Delayed(Convolved(input, before), kBlock);
    for (float& sample : both)
        sample *= 0.25f;
    const FirDataHeader beforeHeader{before.size(), before.data()};
    std::size_t failAt = 0;
    std::size_t accepted = 0; // changes that swallowed a failure: their takeovers must not make memory either
    for (; accepted < 4; ++failAt) {
        SCOPED_TRACE(failAt);
        const CTestEngine engine(FirBesideAnother(beforeHeader), kMono);
        auto& other = engine.Find<CXPEStage>(u"other");
        CPeriods calls{.engine = engine, .input = input};
        calls.PlayTo(kCallsPerRead);
        ASSERT_OK(other.SetEnabled(false));
        calls.PlayTo(2 * kCallsPerRead + 1);
        ASSERT_OK(engine->Reconfigure([&] {
            RETURN_IF_FAILED(engine.Find<CFilterDataSet>(u"other/other/other/filter/taps").SetTaps({0.25f}));
            return other.SetEnabled(true);
        }));
        ASSERT_TRUE(engine->IsWaiting());
        Common::AlignedVector<float> refusedTaps(refused.begin(), refused.end());
        Result result{};
        {
            const CHeapProbe heap(failAt);
            result = engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/taps").SetTaps(std::move(refusedTaps));
        }
        calls.PlayTo(48);
        EXPECT_FALSE(engine->IsWaiting());
        EXPECT_FALSE(engine->IsFormatting());
        if (!Failed(result)) {
            ++accepted;
            continue;
        }
        const std::size_t settled = 36 * kCall;
        EXPECT_LT(ErrorDb(std::span(calls.output).subspan(settled), std::span(both).subspan(settled)), -100);
    }
    EXPECT_GT(failAt, 7u);
}

TEST(Fir, AUnitThatReturnsWithADamagedResponsePlaysWhatItPlayedLastAndTheRestOfTheChangeLandsWithIt)
{
    // A change gives one unit a new response and brings back another, whose new response turns out to be damaged.
    // That one returns with what it played before, as a unit in use plays on, which halves the output here; the
    // new response of the first lands on its own, once it is ready.
    static constexpr float kHalf = 0.5f;
    static constexpr FirDataHeader kHalfTap{1, &kHalf};
    const Signal input = Noise(48 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(2 * kBlock - 3, 3, 0.05f);
    const FirDataHeader beforeHeader{before.size(), before.data()};
    const CTestEngine engine(FirBesideAnother(beforeHeader, kHalfTap), kMono);
    auto& other = engine.Find<CXPEStage>(u"other");
    ASSERT_OK(other.SetEnabled(false));
    const CLogCapture log;
    CPeriods calls{.engine = engine, .input = input, .log = &log};
    constexpr std::size_t kChange = kCallsPerRead + 2;
    calls.PlayTo(kChange);
    ASSERT_OK(ChangeAndBringBackTheOtherDamaged(engine, after));
    ASSERT_TRUE(engine->IsWaiting());
    while (engine->IsWaiting() && calls.call < 40)
        calls.Play();
    const std::size_t returned = calls.call - 1;
    // It comes back in a call that reads settings, which may make the memory for the response it comes back with.
    EXPECT_EQ(returned % kCallsPerRead, 0U) << "returned in call " << returned;
    // The other unit's new response lands on its own, once it is ready.
    const std::size_t landed = calls.PlayWhileFormatting(40);
    calls.PlayTo(48);
    EXPECT_LT(returned, landed);
    EXPECT_LE((landed - kChange) * kCall, 48000 / 10) << "landed in call " << landed;

    Signal old = Delayed(Convolved(input, before), kBlock);
    const std::size_t back = returned * kCall;
    EXPECT_LT(ErrorDb(std::span(calls.output).first(back), std::span(old).first(back)), -100);
    Signal own = Delayed(Convolved(input, after), kBlock);
    for (Signal* heard : {&old, &own})
        for (float& sample : *heard)
            sample *= kHalf;
    // The returning unit fades in across the first block.
    const std::size_t faded = back + kBlock;
    EXPECT_TRUE(TakesOver(std::span(calls.output).subspan(faded), std::span(old).subspan(faded),
                          std::span(own).subspan(faded), landed * kCall - faded));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("The taps are damaged"));
}

TEST(Fir, AUnitThatPlaysOnWhileAChangeWaitsKeepsItsResponseThoughItIsOutOfUseInTheChange)
{
    // Switching the FIR's section for another whose output is of another type cannot be routed beside the one that
    // plays on: the change is heard at once, and the FIR is out of use in it. It is held for the response of a unit
    // that returns with it, while the FIR still plays in the layout that runs, and new data is chosen for it in the
    // same change.
    const Signal input = Noise(40 * kCall, 1);
    const Signal before = Noise(20 * kBlock, 2, 0.05f), after = Noise(20 * kBlock, 3, 0.05f);
    const Signal returning = Noise(60 * kBlock - 3, 4, 0.05f);
    const FirDataHeader header{before.size(), before.data()};
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", ForwardOverlapSave);
    AddUnit(graph, u"other", FIR).Filter(u"filter", ANY_INPUT, COPY_INPUT).DataSet(u"taps", 0, 48000, &header);
    graph.Stage(u"s")
        .Section(u"fir", FIR)
        .Unit(u"fir")
        .Filter(u"filter", ANY_INPUT, COPY_INPUT)
        .DataSet(u"taps", 0, 48000, &header);
    graph.Section(u"inv", InverseOverlapSave).Unit(u"inv");
    const CTestEngine engine(AddUnit(graph, u"t", InverseOverlapSave), kMono);
    ASSERT_OK(engine.Find<CStageSection>(u"s/inv").SetEnabled(false));
    ASSERT_OK(engine->SetEnabledChildren(~std::uint64_t{0}));
    ASSERT_OK(engine.Find<CXPEStage>(u"other").SetEnabled(false));
    CPeriods calls{.engine = engine, .input = input};
    calls.PlayTo(6);
    CLogCapture log;
    {
        const CScribbledHeap scribbled;
        ASSERT_OK(engine->Reconfigure([&] {
            RETURN_IF_FAILED(engine.Find<CFilterDataSet>(u"other/other/other/filter/taps")
                                 .SetTaps({returning.begin(), returning.end()}));
            RETURN_IF_FAILED(engine.Find<CXPEStage>(u"other").SetEnabled(true));
            RETURN_IF_FAILED(
                engine.Find<CFilterDataSet>(u"s/fir/fir/filter/taps").SetTaps({after.begin(), after.end()}));
            RETURN_IF_FAILED(engine.Find<CStageSection>(u"s/fir").SetEnabled(false));
            RETURN_IF_FAILED(engine.Find<CXPEStage>(u"t").SetEnabled(false));
            return engine.Find<CStageSection>(u"s/inv").SetEnabled(true);
        }));
    }
    ASSERT_TRUE(engine->IsWaiting());
    const std::size_t held = calls.call;
    while (engine->IsWaiting() && calls.call < 40)
        calls.Play();
    const std::size_t landed = calls.call - 1;
    ASSERT_GT(landed, held + 2);
    // Up to the takeover the FIR plays its response, whole.
    const Signal old = Delayed(Convolved(input, before), kBlock);
    const std::size_t end = landed * kCall;
    EXPECT_LT(ErrorDb(std::span(calls.output).first(end), std::span(old).first(end)), -100);
}

} // namespace
} // namespace OrvaneXPE2::SBP
