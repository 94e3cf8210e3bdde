// How a running stream takes up modified settings.
#include "engine/engine.h"
#include "tests/clients/test_stream.h"
#include "tests/support/heap_probe.h"

#include <algorithm>
#include <cmath>

namespace Testing {
namespace {

using enum EClientType;
using Updates = CClientFixture;

// Plays single frames without input. The client reads settings by the count of Process calls and
// not by time, so the tests can step to the exact call that reads.
void Call(CTestStream& stream, int calls)
{
    Signal output(stream.Outputs());
    for (int call = 0; call < calls; ++call)
        EXPECT_OK(stream.Client().Process(output.data(), nullptr, 1));
}

// The bands' ids follow one another from 31 Hz: nine bands reach 8 kHz, and ten reach 16 kHz.
Settings EqualiserBands(int count, double gainDb)
{
    Settings bands;
    for (int band = 0; band < count; ++band)
        bands.emplace_back(OffsetSetting(kOvSet_EQ31HzGainDB, band), gainDb);
    return bands;
}

TEST_F(Updates, EverySixthCallTakesEightSettingsBesidesThoseItIgnores)
{
    CTestStream stream;
    // Nine bands are one more than a read takes. The sixth call takes those from 31 Hz to 4 kHz,
    // and the one at 8 kHz waits for the twelfth.
    stream.Write(EqualiserBands(9, 3) + Settings{{kOvSet_OptimizationFilterState, 0}, {kOvSet_MasterInputGainDB, -3}});
    Call(stream, 5);
    EXPECT_TRUE(stream.IsModified(kOvSet_OptimizationFilterState));
    Call(stream, 1);
    EXPECT_FALSE(stream.IsModified(kOvSet_EQ4kHzGainDB));
    Call(stream, 5);
    EXPECT_TRUE(stream.IsModified(kOvSet_EQ8kHzGainDB));
    Call(stream, 1);
    EXPECT_FALSE(stream.IsModified(kOvSet_EQ8kHzGainDB));
}

TEST_F(Updates, TheEndpointsClientClearsWhatOnlyStreamsHandleWithoutCountingIt)
{
    CTestStream stream({RenderGlobal});
    // Ten bands and two corrections are twelve marks, more than the eight that one read counts.
    // All must be gone after a single read, which they can be only if the bands are cleared
    // uncounted.
    stream.Write(EqualiserBands(10, 3) +
                 Settings{{kOvSet_CorrectionParametricEqState, 1}, {kOvSet_CorrectionState, 1}});
    Call(stream, 6);
    for (const SettingId id : {kOvSet_EQ16kHzGainDB, kOvSet_CorrectionParametricEqState, kOvSet_CorrectionState})
        EXPECT_FALSE(stream.IsModified(id)) << id;
    for (const Setting& band : EqualiserBands(10, 3))
        EXPECT_FALSE(m_log.Contains("unmanaged settings " + std::to_string(band.id) + " !"));
}

TEST_F(Updates, CaptureLoadsAtItsFirstBufferAndCountsFromThere)
{
    CTestStream stream({Capture});
    stream.Write({{kOvSet_CaptureMute, 1}});
    Call(stream, 1);
    EXPECT_FALSE(stream.IsModified(kOvSet_CaptureMute));
    stream.Write({{kOvSet_CaptureMute, 0}});
    // With the first buffer these make six calls, and the mark is still there. Counting starts
    // after the loading buffer, so the seventh call overall is the one that reads.
    Call(stream, 5);
    EXPECT_TRUE(stream.IsModified(kOvSet_CaptureMute));
    Call(stream, 1);
    EXPECT_FALSE(stream.IsModified(kOvSet_CaptureMute));
}

// Two settings are well below the eight that a read takes, so the later one can stay marked only
// because loading the filter ended the read.
TEST_F(Updates, LoadingAFilterEndsTheUpdate)
{
    const std::tuple<EClientType, Setting, Setting> cases[] = {
        {Render, {kOvSet_ReverbFilterId, 1}, {kOvSet_VUMeterState, 1}},
        {RenderGlobal, {kOvSet_DeviceOptimizationFilterFL, std::vector<float>{1}}, {kOvSet_MasterLimiterState, 0}}};
    for (const auto& [type, filter, later] : cases) {
        CTestStream stream({type});
        stream.Write({filter, later});
        Call(stream, 6);
        EXPECT_FALSE(stream.IsModified(filter.id));
        EXPECT_TRUE(stream.IsModified(later.id));
    }
}

TEST_F(Updates, ABatchIsHeldBackUntilItEnds)
{
    CTestStream stream;
    stream.Write({{kOvSet_RenderBatchWriteState, 1}, {kOvSet_RenderVolumeSupportDB, -6}});
    // This plays 25 buffers, which hold four reads at one in six calls. The volume is thus held
    // back by the open batch and not by a lack of reads.
    EXPECT_NEAR(stream.GainsDb(1000, {0})[0], 0, 0.1);
    stream.Write({{kOvSet_RenderBatchWriteState, 0}});
    // After 25 calls the next read is in the thirtieth, the fifth buffer of this run, well within
    // the 15 that GainsDb lets settle.
    EXPECT_NEAR(stream.GainsDb(1000, {0})[0], -6, 0.1);
}

TEST_F(Updates, ASettingThatNobodyReadsIsConsumedAndStarvesNoOther)
{
    for (const EClientType type : {Render, RenderSystem, RenderAudioPro, RenderGlobal, RenderCommunication, Capture}) {
        CTestStream stream({type});
        // The set has to be the one of the stream's kind, sorted as KindOf sorts them, because the
        // client and Drain look at no other.
        const char* set = type == Capture               ? "ModifiedCapture"
                          : type == RenderCommunication ? "ModifiedRenderCommunication"
                                                        : "ModifiedRender";
        // Sets every bit, those of ids that the client does not handle included. The check for
        // each type is the Drain inside Change, which fails if a control setting is still marked
        // after 100 updates.
        stream.Key().SetBinary(set, Bytes(40, 0xFF));
        stream.Key().SetBinary(set + std::string("Extended"), Bytes(64, 0xFF));
        stream.Change({{kOvSet_RenderMute, 0}, {kOvSet_CaptureMute, 0}, {kOvSet_CommunicationFilterState, 0}});
    }
    EXPECT_TRUE(m_log.Contains("CXPEClientRender::HandleSettingModification() ERROR unmanaged settings 189 !"));
}

TEST_F(Updates, TheGatesReadingOfNoiseLevelsSwallowsNoChange)
{
    CTestStream stream({Capture}, {{kOvSet_NoiseGateAutoThreshold, 1}, {kOvSet_AmbientNRDiffNoiseNotif, 0}});
    const Channels noise = NoiseChannels(2, 14400, 0.01f);
    stream.Run(noise);
    // The open batch holds the gate's switch back while the gate goes on with its noise levels.
    // 14400 frames are 30 buffers, so several reads pass before the mark is looked at.
    stream.Write({{kOvSet_CaptureBatchWriteState, 1}, {kOvSet_NoiseGateState, 0}});
    stream.Run(noise);
    EXPECT_TRUE(stream.IsModified(kOvSet_NoiseGateState));
}

TEST_F(Updates, ForcedOffKeepsTheEffectsOff)
{
    CTestStream stream({}, {{kOvSet_RenderVolumeSupportDB, -6}});
    // The stream opens with an audible -6 dB. Once forced off, even switching the effects on
    // explicitly must leave the tone at 0 dB.
    stream.Client().SetForcedOff(true);
    stream.Change({{kOvSet_OrvaneRenderState, 1}});
    EXPECT_NEAR(stream.GainsDb(1000, {0})[0], 0, 0.1);
}

TEST_F(Updates, ARefusedValueDoesNotKeepAnEffectFromBeingSwitched)
{
    // Each case opens with an effect, has one of its values refused, and then switches off the
    // state given last. The writes themselves are expected to succeed, so the refusal is the
    // client's and not the store's. In the capture case the gate and the compressor are off, so
    // that they cannot move the level.
    const struct {
        EClientType type;
        Settings on;
        Setting refused;
        SettingId state;
    } cases[] = {
        {Render,
         {{kOvSet_CompressorState, 1}, {kOvSet_CompressorOutputGain, 6}},
         {kOvSet_CompressorFreq0, 20000},
         kOvSet_CompressorState},
        {Render,
         {{kOvSet_ReverbState, 1}, {kOvSet_ReverbGainDB, 12}},
         {kOvSet_ReverbDelaySec, 5},
         kOvSet_OrvaneRenderState},
        {RenderGlobal,
         {{kOvSet_CorrectionParametricEqState, 1}, {kOvSet_CorrectionParametricEqFilter6GainDb, 6}},
         {kOvSet_CorrectionParametricEqFilter1Type, 77},
         kOvSet_CorrectionParametricEqState},
        {Capture,
         {{kOvSet_NoiseGateState, 0}, {kOvSet_CaptureCompressorState, 0}},
         {kOvSet_AmbientNRFloor, 0},
         kOvSet_AmbientNRState},
    };
    for (const auto& effect : cases) {
        CTestStream stream({effect.type}, effect.on);
        // Drained on its own, so that the client has already met the refused value when the switch
        // arrives in the next change.
        stream.Change({effect.refused});
        stream.Change({{effect.state, 0}});
        EXPECT_NEAR(stream.GainsDb(1000, {0})[0], 0, 0.05) << effect.refused.id;
    }
}

TEST_F(Updates, BetweenChangesProcessingLeavesTheHeapAlone)
{
    // One list serves every kind of client, so each stream is also given settings that belong to
    // others.
    const Settings busy = {{kOvSet_VUMeterState, 1},
                           {kOvSet_CaptureVUMeterState, 1},
                           {kOvSet_SonicMapperState, 1},
                           {kOvSet_SonicMapperProcessingState, 1},
                           {kOvSet_SonicMapperBloc1State, 1},
                           {kOvSet_SonicMapperBarCount, 8},
                           {kOvSet_HpVirtualSurroundState, 1},
                           {kOvSet_ReverbState, 1},
                           {kOvSet_CompressorState, 1},
                           {kOvSet_NoiseGateAutoThreshold, 1},
                           {kOvSet_AmbientNRDiffNoiseNotif, 0},
                           {kOvSet_CommunicationAmbientNRDiffNoiseNotif, 0}};
    // The readings that each client writes back while it plays.
    const std::pair<StreamSpec, std::vector<SettingId>> cases[] = {
        {{Render}, {kOvSet_VUMeterEnergyFL, kOvSet_SonicMapperBloc1Bars}},
        {{Render, k71}, {kOvSet_VUMeterEnergyFL, kOvSet_SonicMapperBloc1Bars}},
        {{RenderSystem}, {kOvSet_VUMeterEnergyFL}},
        {{RenderAudioPro}, {kOvSet_VUMeterEnergyFL}},
        {{RenderCommunication, k51}, {kOvSet_VUMeterEnergyFL, kOvSet_CommunicationNoiseLevelFL}},
        {{RenderGlobal}, {}},
        {{Capture}, {kOvSet_CaptureVUMeterEnergyFL, kOvSet_CaptureNoiseLevelFL}}};
    // A single reading is wrapped as a pair with zero, so that meters and the mapper's bars
    // compare as one type.
    const auto readings = [](CTestStream& stream, const std::vector<SettingId>& ids) {
        std::vector<std::vector<FloatPair>> values;
        values.reserve(ids.size());
        for (const SettingId id : ids)
            values.push_back(id == kOvSet_SonicMapperBloc1Bars
                                 ? Read<std::vector<FloatPair>>(stream.Source(), id)
                                 : std::vector<FloatPair>{{Read<float>(stream.Source(), id), 0.0f}});
        return values;
    };

    for (const auto& [spec, ids] : cases) {
        CTestStream stream(spec, busy);
        stream.Run(NoiseChannels(stream.Inputs(), 9600)); // The registry makes room for each reading the first time.

        // Quieter than what the stream has played so far, so that every reading changes while it is watched.
        const Signal input = Interleaved(NoiseChannels(stream.Inputs(), 480, 0.05f));
        Signal output(480 * stream.Outputs());
        const auto before = readings(stream, ids);

        std::size_t calls = 0;
        {
            // The probe lives only around the Process calls, since reading the registry and
            // reporting failures may use the heap themselves. Sixty calls include ten reads that
            // find no change, and calls 0, 20 and 40 come without input.
            const CHeapProbe probe;
            for (int call = 0; call < 60; ++call)
                Ignore(stream.Client().Process(output.data(), call % 20 == 0 ? nullptr : input.data(), 480));
            calls = probe.Calls();
        }
        EXPECT_EQ(calls, 0U) << static_cast<int>(spec.type) << std::hex << ", " << spec.input;
        const auto after = readings(stream, ids);
        for (std::size_t reading = 0; reading < ids.size(); ++reading)
            EXPECT_NE(after[reading], before[reading]) << static_cast<int>(spec.type) << ": " << ids[reading];
    }
}

TEST_F(Updates, RunningOutOfMemoryInAChangeLeavesTheStreamPlaying)
{
    const Signal input = Noise(2 * 480, 1, 0.1f);
    Signal output(input.size());
    CTestStream stream;
    bool hasFailed = true;
    // Fails one allocation further on each turn and ends with the first turn in which none failed:
    // with three allocations, indices 0 to 2 fail and 3 ends the loop. The stream is the same
    // throughout, so damage from one failure would show in later turns.
    for (std::size_t failAt = 0; hasFailed; ++failAt) {
        SCOPED_TRACE(failAt);
        // Back to the same start each turn, with the effects off and the first filter, so that the
        // writes below are a real change again.
        stream.Change({{kOvSet_OrvaneRenderState, 0}, {kOvSet_ReverbFilterId, 0}});
        stream.Write({{kOvSet_OrvaneRenderState, 1},
                      {kOvSet_HpVirtualSurroundState, 1},
                      {kOvSet_ReverbState, 1},
                      {kOvSet_ReverbFilterId, 1}});
        {
            const CHeapProbe probe(failAt);
            // Any six calls in a row include one that reads, wherever the count stands after the
            // earlier turns.
            for (int call = 0; call < 6; ++call)
                Ignore(stream.Client().Process(output.data(), input.data(), 480));
            hasFailed = probe.HasFailed();
        }
        // The output holds the last of the six buffers. The wide tolerance allows for the effects
        // and still catches silence or a runaway level.
        EXPECT_NEAR(RmsDb(output), RmsDb(input), 10);
    }
}

TEST_F(Updates, ATakeoverUsesOnlyMemoryThatACallWhichReadSettingsMadeAndWaitsForTheNextOneWhereItIsMissing)
{
    // A response on its way that needs the unit's memory laid out anew, with an allocation of the call that reads the
    // change failing at each index in turn.
    struct Case {
        const char* name;
        StreamSpec spec;
        Settings opening;
        Settings change;
    };
    const Case cases[] = {
        {"a longer room, upmixed",
         {Render, kStereo, kQuad, 44100, kSpeakers},
         {{kOvSet_ReverbState, 1}},
         {{kOvSet_ReverbFilterId, 3}}},
        {"a device filter of the endpoint",
         {RenderGlobal, kQuad, kQuad, 44100},
         {{kOvSet_UseDeviceOptimizationFilter, 1}},
         {{kOvSet_DeviceOptimizationFilterFL, Noise(4096, 2, 0.01f)}}},
    };
    constexpr std::size_t kCallsPerRead = 6;
    // The change is written before call 36 and read in call 41. The run goes on to call 95, which
    // leaves nine more reads to make up for a failed allocation.
    constexpr std::size_t kChangeCall = 6 * kCallsPerRead; // a fresh stream reads in the last call of every six
    constexpr std::size_t kCalls = kChangeCall + 10 * kCallsPerRead;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        bool hasFailed = true;
        for (std::size_t failAt = 0; hasFailed; ++failAt) {
            SCOPED_TRACE(failAt);
            // A new stream for every index, because the numbers of the reading calls hold only
            // when counted from the first buffer.
            CTestStream stream(test.spec, test.opening);
            const std::size_t period = test.spec.rate / 100;
            const Signal input = Interleaved(NoiseChannels(stream.Inputs(), period, 0.1f));
            Signal output(period * stream.Outputs());
            for (std::size_t call = 0; call < kCalls; ++call) {
                if (call == kChangeCall)
                    stream.Write(test.change);
                const bool reads = call % kCallsPerRead == kCallsPerRead - 1;
                // True for call 41 alone: 35 reads before the change is written, and 47 lies past
                // the bound of 42.
                const bool readsChange = reads && call > kChangeCall && call <= kChangeCall + kCallsPerRead;
                // Each call has its own probe. An allocation is made to fail only in the call that
                // reads the change; elsewhere the probe merely counts.
                const CHeapProbe probe(readsChange ? std::optional(failAt) : std::nullopt);
                // Holds for the failing call too: a lack of memory must not surface as an error of
                // Process.
                EXPECT_OK(stream.Client().Process(output.data(), input.data(), period));
                if (readsChange) {
                    hasFailed = probe.HasFailed();
                } else if (!reads) {
                    // Calls between reads may not allocate at all, even while a takeover is under
                    // way or was put off by the failure.
                    EXPECT_EQ(probe.Calls(), 0u) << call;
                }
            }
            // Looks at the last buffer only. A sample that is not a number fails as well, since
            // its comparison is false.
            EXPECT_TRUE(std::ranges::all_of(output, [](float sample) { return std::abs(sample) < 4; }));
            // By now the response has to have been taken over, whichever allocation failed, with
            // nothing still being laid out or waiting for memory.
            EXPECT_FALSE(stream.Client().Engine().IsFormatting() || stream.Client().Engine().IsWaiting());
        }
    }
}

} // namespace
} // namespace Testing
