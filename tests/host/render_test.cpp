/*
 * Renders whole WAV files through the command line's options and judges the effects by the samples
 * that come out. The fixture writes a tone as in.wav; TryRun parses a line and calls Render, Run
 * also reads out.wav back, and FinalGainDb reduces that to one level. A test may replace in.wav or
 * set a profile before it runs, and finds the last run's format and report in the fixture's
 * members. The expected positions follow from three constants: the input's length, the frames per
 * call and the frames per block.
 */
#include "host/render.h"
#include "tests/host/scratch_folder.h"

#include <algorithm>
#include <bit>

namespace OrvaneHost {
namespace {

using namespace Testing;
using namespace std::string_literals;

// This is 50 periods of 480 and one frame more, so the length is a multiple of neither the period
// nor the block. At 48000 Hz the last frame lies at exactly 0.5 s.
constexpr std::size_t kFrames = 24001;
// The frames per call where a line has no --period; the test of the take-up counts its calls by
// it.
constexpr std::size_t kPeriod = 480;
constexpr std::size_t kBlock = 512;

class Rendering : public CScratchFolderTest {
protected:
    // The base has made the folder and m_tone is filled by now, as base and members are
    // initialized before this body runs.
    Rendering() { PutWav("in.wav", {m_tone, m_tone}, 0x3); }

    Outcome TryRun(const std::string& line, const char* output = "out.wav")
    {
        Options options;
        std::vector<std::string> arguments = Words(line);
        arguments.insert(arguments.begin(), {Path("in.wav"), Path(output)});
        // The profile is written again for each run, so a test can set m_profile between two runs.
        if (!m_profile.empty())
            arguments.insert(arguments.end(), {"--profile", Put("profile.xml", m_profile)});
        // Cleared before parsing, so that a refused line does not leave the former run's report
        // behind.
        m_report = {};
        RETURN_IF_PROBLEM(ParseOptions(arguments, options));
        return Render(options, false, m_report);
    }

    /// Gives the first channel.
    Signal Run(const std::string& line)
    {
        EXPECT_EQ(Said(TryRun(line)), "") << line;
        // A statement of its own, because Wav sets the m_format that the next line takes the
        // channel count from.
        const Signal samples = Wav("out.wav");
        return Deinterleaved(samples, m_format.dwSamplesPerFrame).at(0);
    }

    double FinalGainDb(const std::string& line)
    {
        // The last 4800 frames are 100 whole cycles of the tone and start at 0.4 s, well after the
        // changes that are meant to count. The temporary signal lives until the whole expression
        // is done, so the span into it holds.
        return RmsDb(std::span<const float>(Run(line)).last(4800)) - RmsDb(m_tone);
    }

    Signal m_tone = Sine(kFrames, 1000, 48000, 0.1);
    std::string m_profile;
    Report m_report;
};

std::size_t FirstDifference(const Signal& a, const Signal& b)
{
    // For equal signals this gives their length, which is far from the positions expected below.
    return static_cast<std::size_t>(std::ranges::mismatch(a, b).in1 - a.begin());
}

TEST_F(Rendering, EachChainKeepsTheLengthAndItsLatency)
{
    // The second number is the delay in blocks: 1 for the lfx part and 3 for the gfx part make the
    // 4 of the whole chain. A period of 77 does not divide 512, so the delay must not hang on the
    // size of the calls.
    const std::pair<const char*, std::size_t> kCases[] = {
        {"--app system", 4},
        {"--only gfx", 3},
        {"--only lfx --app audio-pro --period 77", 1},
        {"--device spdif --at 0.1:RenderMute=1", 0},
        {"--device microphone --only gfx", 0},
    };
    for (const auto& [line, blocks] : kCases) {
        EXPECT_LT(ErrorDb(Run(line), Delayed(m_tone, blocks * kBlock)), -35) << line;
        EXPECT_EQ(m_report.frames, kFrames);
    }
}

TEST_F(Rendering, EachDeviceTakesTheLayoutsThatItsHelpNames)
{
    // Each bit of a mask is one speaker, so the bit count is the number of channels. The same mask
    // can be taken or refused depending on the chain: 0x37 passes only with the gfx part alone.
    const struct {
        const char* line;
        std::uint32_t inputMask;
        bool isTaken;
    } kCases[] = {
        {"", 0x5, true},
        {"", 0x7, false},
        {"", 0xB, false},
        {"", 0x37, false},
        {"", 0x13F, true},
        {"", 0x3FF, false},
        {"--out-mask 0x4", 0x3, false},
        {"--out-mask 0x4", 0x4, true},
        {"--device spdif", 0x4, false},
        {"--device spdif", 0x63F, false},
        {"--device spdif --out-mask 0x63F", 0x63F, true},
        {"--device microphone", 0x7, true},
        {"--device microphone", 0x1C0, true},
        {"--device microphone", 0x3FF, false},
        {"--only gfx", 0x37, true},
    };
    for (const auto& [line, inputMask, isTaken] : kCases) {
        PutWav("in.wav", NoiseChannels(std::popcount(inputMask), kFrames, 0.05F), inputMask);
        const std::string problem = Said(TryRun(line));
        EXPECT_EQ(problem.empty(), isTaken) << line << " 0x" << std::hex << inputMask << ": " << problem;
    }

    // A speaker outside 7.1, here the back centre, is not heard.
    Channels channels(7, Signal(kFrames));
    // A file holds its channels in the order of the mask's bits, so the last one belongs to 0x100,
    // the highest bit of 0x13F.
    channels.back() = m_tone;
    PutWav("in.wav", channels, 0x13F);
    EXPECT_EQ(Said(TryRun("--device speakers")), "");
    EXPECT_TRUE(std::ranges::all_of(Wav("out.wav"), [](float sample) { return sample == 0; }));
}

TEST_F(Rendering, SettingsReachTheEffectsThroughEveryStore)
{
    // Gains along the chain add up in dB: -4 and -3 give -7. Changes go by their time and not by
    // their place in the line: -9 at 0.05 s is replaced by -3 at 0.1 s, and with the other -6 that
    // makes -9; taken in written order it would be -15. A change during a batch write is held back
    // until the state returns to 0.
    const std::pair<const char*, double> kCases[] = {
        {"--set GainDBFrontLeft=-6", -6},
        {"--set GainDBFrontLeft=-6 --set OrvaneRenderState=0", 0},
        {"--set RenderVolumeSupportDB=-5", -5},
        {"--set StreamOutputGainDB=-4 --set MasterOutputGainDB=-3 --device speakers", -7},
        {"--set MasterOutputGainDB=-3 --set OrvaneRenderManualDeviceState=1 "
         "--set OrvaneRenderManualDeviceId={00000000-0000-0000-0000-000000000001}",
         -3},
        {"--set GainDBFrontLeft=-6 --set StreamOutputGainDB=-4 --app system", -4},
        {"--set UseDeviceOptimizationFilter=1 --set DeviceOptimizationFilterFL=0,0.1", -20},
        {"--at 0.1:MasterOutputGainDB=-3 --at 0.05:MasterOutputGainDB=-9 --at 0.1:GainDBFrontLeft=-6", -9},
        {"--at 0.6:RenderMute=1 --at 1e300:RenderMute=1", 0},
        {"--set RenderBatchWriteState=1 --at 0.1:GainDBFrontLeft=-6", 0},
        {"--at 0:RenderBatchWriteState=1 --at 0.1:GainDBFrontLeft=-6 --at 0.2:RenderBatchWriteState=0", -6},
    };
    for (const auto& [line, gainDb] : kCases)
        EXPECT_NEAR(FinalGainDb(line), gainDb, 0.1) << line;

    m_profile = R"(<Preset><Settings><kOvSet_GainDBFrontLeft Value="-8"/></Settings></Preset>)";
    EXPECT_NEAR(FinalGainDb(""), -8, 0.1);
    // The command line wins over the profile: the result is -2, neither -8 nor the sum.
    EXPECT_NEAR(FinalGainDb("--set GainDBFrontLeft=-2"), -2, 0.1);
}

TEST_F(Rendering, ANewBaseIsTakenFromTheDevicesStore)
{
    const std::string surround = "--set HpVirtualSurroundState=1 ";
    PutWav("in.wav", NoiseChannels(6, kFrames, 0.05F), 0x3F);
    const Signal opened = Run(surround + "--set Device3DDatabaseId=2");
    const Signal changed = Run(surround + "--at 0.1:Device3DDatabaseId=2");
    // The start has to differ, or a setting without any effect would pass the comparison of the
    // ends.
    EXPECT_GT(ErrorDb(std::span(changed).first(7200), std::span(opened).first(7200)), -10);
    EXPECT_LT(ErrorDb(std::span(changed).last(4800), std::span(opened).last(4800)), -80);
}

TEST_F(Rendering, AChangeIsTakenUpByTheSameCallAsAtRealSpeed)
{
    // Calls count from 0 here. The change at 0.07 s is of no effect, and must not shift the later update.
    const struct {
        std::string line;
        const char* changes;
        std::size_t call;
    } kCases[] = {
        {"--only lfx --set StreamLimiterState=0 ", "--at 0.07:EQ31HzGainDB=1 --at 0.29:RenderMute=1", 29},
        {"--only lfx --set StreamLimiterState=0 ", "--at 0.291:RenderMute=1", 35},
        {"--only gfx --set MasterLimiterState=0 ", "--at 0.25:MasterOutputGainDB=-9", 29},
        {"--device microphone ", "--at 0.25:CaptureMute=1", 30},
    };
    // The change waits for an update. 0.29 s is frame 13920, just where call 29 starts, and is
    // still taken by it; 0.291 s falls inside that call and waits six calls more. For call 29 the
    // sum below is 13920 / 512 = 27, plus 1, times 512 = 14336.
    for (const auto& [line, changes, call] : kCases) {
        // It sounds with the first block that is completed from then on.
        const std::size_t expected = (call * kPeriod / kBlock + 1) * kBlock;
        const Signal unchanged = Run(line);
        const Signal changed = Run(line + changes);
        // The tolerance allows for samples at the start of the block that happen to agree.
        EXPECT_NEAR(FirstDifference(changed, unchanged), expected, 2) << line << changes;
        // Compared bit for bit: a second run must take the change up at the same frame, however
        // fast it goes.
        EXPECT_EQ(Run(line + changes), changed);
    }
}

TEST_F(Rendering, AChangeThatNoAudioFollowsIsWarnedOf)
{
    // The input is 24001 frames long: the last one follows a change at 0.5 s, and none one at 0.50002 s.
    Run("--at 0.5:RenderMute=1 --at 0.50002:EQState=1 --at 0.50003:EQState=0 --at 20:ReverbState=1");
    EXPECT_EQ(m_report.warnings, (std::vector<std::string>{
                                     "no audio follows the change at 0.50002 s: the input ends at 0.500021 s",
                                     "no audio follows the change at 0.50003 s: the input ends at 0.500021 s",
                                     "no audio follows the change at 20 s: the input ends at 0.500021 s",
                                 }));

    // One channel without frames: even a change at 0 s has no audio after it.
    PutWav("in.wav", {{}}, 0x4);
    Run("--device microphone --at 0:CaptureMute=1");
    EXPECT_EQ(m_report.warnings.size(), 1U);
}

TEST_F(Rendering, CrowdedChangesGiveTheSameOutputEveryTime)
{
    // A new room ends an update, so what else that update takes depends on the order in which the stream hears of it.
    const std::string line = "--at 0.1:ReverbFilterId=1 --at 0.1:ReverbDelaySec=0.01 --at 0.1:ReverbState=1 "
                             "--at 0.12:HpVirtualSurroundState=1 --at 0.12:ReverbFilterId=2 --at 0.2:EQState=1";
    const Signal first = Run(line);
    // Several more runs, since an order that varies could agree once by luck.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(Run(line), first);
}

TEST_F(Rendering, ValuesComeFromTheStreamThatHasThem)
{
    // MasterInputGainDB is asked for twice but reported once, so six requests give five values.
    // Its -2 was set at 0.2 s, which shows that values are read after that change.
    Run("--device speakers --app communication --set VUMeterState=1 --at 0.2:MasterInputGainDB=-2 "
        "--get kOvSet_StreamOrvaneSettingsDevice --get StreamApplicationName --get MasterInputGainDB "
        "--get Device3DDatabaseId --get MasterInputGainDB --get VUMeterEnergyFL");
    ASSERT_EQ(m_report.values.size(), 5U);
    // The piece ends after -2 without a closing brace, so a level such as -23.1 matches too.
    EXPECT_TRUE(Contains(ToJson(m_report),
                         R"({"kOvSet_StreamOrvaneSettingsDevice": 1, "StreamApplicationName": "orvane-host.exe", )"
                         R"("MasterInputGainDB": -2, "Device3DDatabaseId": 1, "VUMeterEnergyFL": -2)"));
}

TEST_F(Rendering, AFailureLeavesTheOutputAsItWas)
{
    const auto expectFailure = [&](const char* line, const char* reason) {
        Put("out.wav", "precious");
        // Counted after out.wav exists, so that a leftover temporary file shows as one more.
        const auto files = FileCount();
        EXPECT_TRUE(Contains(Said(TryRun(line)), reason));
        EXPECT_EQ(Contents("out.wav"), "precious");
        EXPECT_EQ(FileCount(), files);
    };
    expectFailure("--device spdif --out-mask 0x3F", "suggests 6 channels (mask 0x3F) at 48000 Hz");
    expectFailure("--only gfx --out-mask 0x4", "suggests 1 channel (mask 0x4)");
    expectFailure("--profile missing.xml", "cannot open 'missing.xml'");
    EXPECT_TRUE(Contains(Said(TryRun("", "missing/out.wav")), "cannot write"));

    // The header still promises 24001 frames of 8 bytes, but the data breaks off.
    Put("in.wav", Contents("in.wav").substr(0, 50000));
    expectFailure("", "truncated");
    // Written ahead of the count, because TryRun writes the same file again and would otherwise
    // add one. The input is still cut short here, so the profile must be refused first.
    Put("profile.xml", m_profile = "<Preset>");
    expectFailure("", "not a readable preset");
}

TEST_F(Rendering, TheOutputMayReplaceTheInputAndMayBeEmpty)
{
    // Two channels become six, so the file grows while it is its own source.
    EXPECT_EQ(Said(TryRun("--out-mask 0x3F", "in.wav")), "");
    EXPECT_EQ(Wav("in.wav").size(), 6 * kFrames);

    PutWav("in.wav", {{}}, 0x4);
    EXPECT_TRUE(Run("--device microphone").empty());
    EXPECT_EQ(m_format.dwChannelMask, 0x4U);
}

} // namespace
} // namespace OrvaneHost
