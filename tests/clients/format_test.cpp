// The graphs, the life of a client, and the binding of formats.
#include "engine/engine.h"
#include "tests/clients/test_stream.h"
#include "tests/support/heap_probe.h"

namespace Testing {
namespace {

using enum EClientType;
using Formats = CClientFixture;

// The counts are exact, so adding or removing an entry in a graph means changing its number here.
TEST(Graphs, HaveAllTheirEntries)
{
    EXPECT_EQ(g_Render_desc().size(), 818U);
    EXPECT_EQ(g_Capture_desc().size(), 197U);
    EXPECT_EQ(g_RenderGlobal_desc().size(), 140U);
    EXPECT_EQ(g_RenderCom_desc().size(), 321U);
}

TEST_F(Formats, AClientWithoutEngineOrFormatRefusesToWork)
{
    std::unique_ptr<CXPEClient> client;
    Signal samples(2, 1);
    ASSERT_OK(CreateClient(Render, client));
    // Has to come before Init, which then finds no graph to build from. The later calls are
    // checked on the client that this leaves uninitialised.
    UnregisterGraphs();
    EXPECT_NE(client->Init(), Result::Ok);
    EXPECT_FALSE(client->IsInitialised());
    EXPECT_NE(client->SetStreamFormat(FloatFormat(kStereo), FloatFormat(kStereo)), Result::Ok);
    EXPECT_NE(client->LoadSignalProcessingSettings(), Result::Ok);
    EXPECT_NE(client->UpdateDevice(), Result::Ok);

    RegisterGraphs();
    ASSERT_OK(client->Init());
    // The client now has its engine but no format yet. It has to refuse before it touches the
    // output, which is why the samples are compared afterwards.
    EXPECT_NE(client->Process(samples.data(), nullptr, 1), Result::Ok);
    EXPECT_EQ(samples, Signal(2, 1));

    // It leaves no instance behind, which would keep the graph in use.
    EXPECT_OK(client->Release());
    EXPECT_OK(OrvaneXPE2::DescriptorUnreg(GetGraphHandle(EGraph::Render)));
}

TEST_F(Formats, ARefusedFormatLeavesTheStreamAsItWas)
{
    // Sets the channel count and the mask apart from each other, so that they can disagree.
    const auto with = [](std::uint32_t mask, std::uint16_t channels, std::uint32_t rate = 96000,
                         std::uint16_t bits = 32) {
        WAVEFORMATEXTENSIBLE format = FloatFormat(mask, rate);
        format.Format.nChannels = channels;
        format.Format.wBitsPerSample = format.Samples.wValidBitsPerSample = bits;
        return format;
    };
    // The first three fail because mask and channel count do not agree or there are no channels.
    // In the others that is not the reason: 0x1FF has nine bits for nine channels and 0x80F has
    // five for five, so they are refused for too many channels or for a speaker that is not
    // supported.
    const std::pair<WAVEFORMATEXTENSIBLE, Result> refused[] = {
        {with(k51, 2), Result::InvalidParameter}, {with(kStereo, 6), Result::InvalidParameter},
        {with(0, 0), Result::InvalidParameter},   {with(0, 9), Result::OutOfBounds},
        {with(0x1FF, 9), Result::OutOfBounds},    {with(k51, 6, 500), Result::OutOfBounds},
        {with(0x80F, 5), Result::OutOfBounds}};
    const Settings settings = {{kOvSet_ReverbState, 1}, {kOvSet_BassBoostState, 1}, {kOvSet_BassBoostGainDB, 6}};
    CTestStream stream({}, settings);
    // A twin with the same settings that is never given a bad format. Both have to run the same
    // noise equally often, as the reverberation carries over from one run to the next and the
    // outputs are compared exactly.
    CTestStream undisturbed({}, settings);
    const Channels noise = NoiseChannels(2, 2400, 0.1f);
    for (const auto& [format, code] : refused) {
        EXPECT_EQ(stream.Client().SetStreamFormat(format, format), code);
        EXPECT_EQ(stream.Run(noise), undisturbed.Run(noise));
    }
    // Here the input format is good and only the 12-bit output is refused, by the converter at the
    // end of the chain. What was set up before that point has to be undone as well.
    EXPECT_TRUE(m_log.Reported(stream.Client().SetStreamFormat(with(k51, 6), with(k51, 6, 96000, 12)),
                               Result::InvalidParameter, "m_FloatToWaveConverter.SetWaveFormat"));
    EXPECT_EQ(stream.Client().SetStreamFormat(with(k51, 6), with(k51, 2)), Result::InvalidParameter);
    EXPECT_EQ(stream.Run(noise), undisturbed.Run(noise));
}

TEST_F(Formats, TheStreamsOwnMaskIsPublishedAndAnEmptyOneHasADefault)
{
    CTestStream stream({Render, k51Side});
    EXPECT_EQ(stream.Key().Dword("kOvSet_SourceAudioMask"), k51Side);

    stream.Lock({Render, k51});
    WAVEFORMATEXTENSIBLE input = FloatFormat(k51);
    WAVEFORMATEXTENSIBLE output = FloatFormat(kStereo);
    // The formats keep their six and two channels but no longer say which speakers they are.
    input.dwChannelMask = output.dwChannelMask = 0;
    ASSERT_OK(stream.Client().SetStreamFormat(input, output));
    // Channel 4 is heard on the left at -4.77 dB, a third of its power, so the default layout has
    // to treat it as a surround speaker.
    EXPECT_NEAR(stream.GainsDb(1000, {4})[0], -4.77, 0.1);
}

TEST_F(Formats, TheBlockSizeFollowsTheRateUpTo192kHz)
{
    CTestStream stream({RenderSystem});
    // The block stays at 1024 frames at 384000 Hz, and a rate just above 48000 already gets the
    // larger one.
    for (const auto& [rate, frames] : {std::pair{96000U, 1024U}, {384000U, 1024U}, {48001U, 1024U}, {44100U, 512U}}) {
        stream.Lock({.type = RenderSystem, .rate = rate});
        EXPECT_EQ(stream.Client().Engine().Layout().specs.nBlockFrames, frames) << rate;
    }
}

TEST_F(Formats, SettingsThatSuitedOneFormatDoNotRefuseTheNext)
{
    // A bass frequency of 12000 Hz lies above half the rate of the first two formats below, 4000
    // and 8000 Hz.
    const Settings settings = {{kOvSet_BassBoostState, 1},
                               {kOvSet_BassBoostGainDB, 6},
                               {kOvSet_BassBoostFrequencyHz, 12000},
                               {kOvSet_CorrectionParametricEqState, 1},
                               {kOvSet_CorrectionParametricEqFilter6GainDb, 6},
                               {kOvSet_HpVirtualSurroundState, 1},
                               {kOvSet_ReverbState, 1},
                               {kOvSet_ReverbDelaySec, 2}};
    for (const EClientType type : {Render, RenderCommunication, RenderGlobal, Capture}) {
        CTestStream stream({type}, settings);
        for (const StreamSpec spec :
             {StreamSpec{type, kStereo, kStereo, 8000}, {type, k71, k71, 16000}, {type, kMono, kMono}}) {
            // The settings are not written again, so the stream has to make them fit each new
            // format by itself.
            stream.Lock(spec);
            EXPECT_GT(RmsDb(stream.Run(NoiseChannels(stream.Inputs(), 4800))[0]), -40) << static_cast<int>(type);
        }
    }
}

TEST_F(Formats, RunningOutOfMemoryWhileOpeningGivesAnErrorOrSound)
{
    const Signal input = Noise(2 * 4096, 1);
    Signal output(input.size());
    for (const EClientType type : {Render, RenderCommunication, RenderGlobal, Capture}) {
        // Opened before any allocation is made to fail, so only the renewed Init, format and
        // processing are put to the test.
        CTestStream stream({type}, {{kOvSet_ReverbState, 1}});
        CXPEClient& client = stream.Client();
        bool hasFailed = true;

        // Most allocations are those of nodes, which are all alike.
        for (std::size_t failAt = 0; hasFailed; failAt += 17) {
            Result result = Result::Ok;
            {
                // Lives only in this block, so that the checks after it can allocate freely.
                const CHeapProbe probe(failAt);
                result = client.Init();
                if (!Failed(result))
                    result = client.SetStreamFormat(FloatFormat(kStereo, 44100), FloatFormat(kStereo, 44100));
                if (!Failed(result))
                    result = client.Process(output.data(), input.data(), 4096);
                hasFailed = probe.HasFailed();
            }
            if (!Failed(result))
                EXPECT_GT(RmsDb(output), -40) << failAt;
            else
                EXPECT_TRUE(hasFailed) << failAt;
        }
    }
}

} // namespace
} // namespace Testing
