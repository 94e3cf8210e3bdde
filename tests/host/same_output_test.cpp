// Runs orvane-host and, under Wine, orvane-host.exe with the DLL. See compare-builds.
#include "tests/host/scratch_folder.h"

#include <sys/wait.h>

#include <bit>

namespace Testing {
namespace {

// Both names hold characters outside ASCII, and this one also a blank, so the arguments and the
// file calls of both builds have to carry them unharmed.
constexpr const char* kInput = "entrée €.wav";
constexpr const char* kOutput = "出力.wav";

class BothBuilds : public CScratchFolderTest {
protected:
    /// Gives the exit status, and leaves the standard streams in "stdout" and "stderr".
    int Run(bool underWine, const std::string& options) const
    {
        // The paths of Wine and of the native program are fixed when the test is built, but the
        // shell takes the Windows program from the environment; its :? stops the command with a
        // message if the variable is unset or empty.
        const std::string program =
            underWine ? "'" ORVANE_WINE "' \"${ORVANE_WINDOWS_HOST:?}\"" : "'" ORVANE_NATIVE_HOST "'";
        // The cd comes first, so the bare file names and both redirections land in the scratch
        // folder. The options stay unquoted for the shell to split; a case that needs a blank or a
        // line break kept has to bring its own quotes.
        const std::string command = "cd '" + Path("") + "' && LC_ALL=C.UTF-8 " + program + " '" + kInput + "' '" +
                                    kOutput + "' " + options + " >stdout 2>stderr";
        const int status = std::system(command.c_str()); // NOLINT(concurrency-mt-unsafe): there is one thread
        // An exit status is 0 to 255, so -1 matches no expected one.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// Loud and soft in turn, so that gates, compressors and limiters have work to do.
    void PutInput(std::uint32_t mask, std::uint32_t rateHz) const
    {
        // One and a half seconds at every rate.
        Channels channels = NoiseChannels(static_cast<std::size_t>(std::popcount(mask)), rateHz * 3 / 2);
        for (Signal& channel : channels) {
            // frame * 3 / rateHz numbers the thirds of a second: at 48000 Hz, frames 0 to 15999
            // are third 0 and soft, 16000 to 31999 are third 1 and loud.
            for (std::size_t frame = 0; frame < channel.size(); ++frame)
                channel[frame] *= frame * 3 / rateHz % 2 == 0 ? 0.01F : 1.0F;
        }
        PutWav(kInput, channels, mask, rateHz);
    }
};

TEST_F(BothBuilds, SoundTheSameWithin90Db)
{
    // Only the first case loads this profile.
    Put("profile.xml", R"(<Preset><Settings><kOvSet_CompressorState Value="1"/><kOvSet_BassBoostState Value="1"/>
        <kOvSet_BassBoostGainDB Value="6"/><kOvSet_EQState Value="1"/><kOvSet_EQ31HzGainDB Value="4.5"/>
        <kOvSet_EQ4kHzGainDB Value="-3"/></Settings></Preset>)");
    // The --at times lie within the 1.5 s of input, so each change still has audio after it.
    const struct {
        std::uint32_t mask;
        std::uint32_t rateHz;
        const char* options;
    } kCases[] = {
        {0x3, 44100, "--profile profile.xml --set ClarityState=1 --set ClarityVoiceGainDB=6"},
        {0x63F, 48000,
         "--set HpVirtualSurroundState=1 --set ReverbState=1 --set ReverbFilterId=4 --set VUMeterState=1"},
        {0x60F, 96000, "--device speakers --set SpkVirtualSurroundState=1 --set StreamOutputGainDB=12"},
        {0x3, 48000, "--device speakers --out-mask 0x63F --set UpmixState=1 --period 441"},
        {0x3F, 48000, "--app communication"},
        {0x33, 192000, "--app system"},
        {0x4, 48000, "--app audio-pro"},
        {0x3, 16000, "--device microphone --set CapMBCompState=1 --at 1.1:CaptureVolumeSupportDB=-6"},
        {0x3, 44100,
         "--only gfx --set UseDeviceOptimizationFilter=1 --set DeviceOptimizationFilterFL=0.5,0.25,-0.125 "
         "--set CorrectionParametricEqState=1 --set CorrectionParametricEqFilter2GainDb=9"},
        {0x3F, 48000,
         "--at 0.4:HpVirtualSurroundState=1 --at 0.4:ReverbState=1 --at 0.4:ReverbFilterId=2 "
         "--at 0.7:Device3DDatabaseId=1 --at 1.1:MasterOutputGainDB=-6"},
        {0x3, 48000, "--device spdif"},
    };
    for (const auto& [mask, rateHz, options] : kCases) {
        SCOPED_TRACE(options);
        PutInput(mask, rateHz);
        // Indexed by underWine: 0 is the native output, 1 the one from Wine.
        std::array<Signal, 2> outputs;
        for (const bool underWine : {false, true}) {
            // Not a WAV, so a run that writes nothing fails in Wav instead of being compared by
            // its predecessor's output.
            Put(kOutput, "stale");
            ASSERT_EQ(Run(underWine, options), 0) << Contents("stderr");
            EXPECT_EQ(Contents("stderr"), "");
            outputs[underWine] = Wav(kOutput);
        }
        const double errorDb = ErrorDb(outputs[1], outputs[0]);
        // Printed for passing cases too, to show how much room is left to the limit.
        std::printf("%7.1f dB  %s\n", errorDb, options);
        // Two silent outputs would agree perfectly, so the reference has to be audible.
        EXPECT_GT(RmsDb(outputs[0]), -50);
        EXPECT_LT(errorDb, -90);
    }
}

TEST_F(BothBuilds, SpeakTheSame)
{
    PutInput(0x3, 48000);
    for (const bool underWine : {false, true}) {
        SCOPED_TRACE(underWine);
        EXPECT_EQ(Run(underWine, "--json --set OrvaneRenderManualDeviceId=€ --get OrvaneRenderManualDeviceId"), 0);
        // Only the start and the end are compared, as the times between them differ from run to
        // run.
        EXPECT_TRUE(Contents("stdout").starts_with(R"({"frames": 72000, "rate": 48000, )"));
        EXPECT_TRUE(Contents("stdout").ends_with("\"values\": {\"OrvaneRenderManualDeviceId\": \"€\"}}\n"));

        // The line break reaches the program inside the quotes and must be printed as a question
        // mark, so that the message stays on one line.
        EXPECT_EQ(Run(underWine, "--get 'Zwei\nZeilen€'"), 2);
        EXPECT_EQ(Contents("stdout") + Contents("stderr"), "orvane-host: --get: unknown setting 'Zwei?Zeilen€'\n");
        // This mask parses but is refused for stereo input when rendering, hence 1 and not the 2
        // of wrong usage.
        EXPECT_EQ(Run(underWine, "--out-mask 0x4"), 1);

        EXPECT_EQ(Run(underWine, "--verbose --set Device3DDatabaseId=7"), 0);
        EXPECT_TRUE(Contains(Contents("stderr"), "Bin3DBase Id: 7"));
    }
}

} // namespace
} // namespace Testing
