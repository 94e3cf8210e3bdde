/*
 * Feeds tables of texts to the command line's two parsers. ParseAssignment has to turn NAME=VALUE
 * into a typed value, which is compared through ToJson; ParseOptions has to refuse each mistake
 * with a message that holds the expected piece, and with the status for wrong usage. Both tests
 * stand on the scratch folder's fixture, though only the @FILE values need a file.
 */
#include "host/options.h"
#include "tests/host/scratch_folder.h"

namespace OrvaneHost {
namespace {

using namespace Testing;
using namespace std::string_literals;
using CommandLine = CScratchFolderTest;

TEST_F(CommandLine, ValuesAreReadByTheSettingsType)
{
    const std::string file = Put("value", "\0\0\x80\x3F"s);
    // The setting decides how a text is read: the same four bytes give one float or four numbers,
    // and the text setting keeps its @ and its second = sign. A leading 0 does not mean octal, so
    // 010 is 10, while 0xFFFFFFFF fills 32 bits and comes out as -1.
    const std::pair<std::string, const char*> kCases[] = {
        {"EQState=1", "true"},
        {"kOvSet_EQState=0x0", "false"},
        {"ReverbFilterId=-3", "-3"},
        {"ReverbFilterId=010", "10"},
        {"ReverbFilterId=0xFFFFFFFF", "-1"},
        {"EQ1kHzGainDB=+0.55", "0.55"},
        {"EQ1kHzGainDB=-1e30", "-1e+30"},
        {"DeviceOptimizationFilterFL=1,-.5, 2e-1", "[1, -0.5, 0.2]"},
        {"DeviceOptimizationFilterFL=@" + file, "[1]"},
        {"Device3DDatabaseFilter=@" + file, "[0, 0, 128, 63]"},
        {"OrvaneRenderManualDeviceId=@é=\"\\\n", R"("@é=\"\\\u000a")"},
    };
    for (const auto& [text, json] : kCases) {
        Assignment assignment;
        EXPECT_EQ(Said(ParseAssignment(text, assignment)), "");
        EXPECT_EQ(ToJson(assignment.value), json);
    }
}

TEST_F(CommandLine, MistakesAreNamed)
{
    const std::pair<const char*, const char*> kCases[] = {
        {"third.wav", "two files"},
        {"--loud", "--loud"},
        {"--period", "needs a value"},
        {"--period 0", "'0'"},
        {"--period=1.5", "'1.5'"},
        {"--out-mask 0x100000000", "mask"},
        {"--device phone", "headphones, speakers"},
        {"--get EqState", "unknown setting 'EqState'"},
        {"--get BassBoostType", "does not exist"},
        {"--set EQState", "NAME=VALUE"},
        {"--set VUMeterEnergyFL=0", "reports"},
        {"--set EQState=2", "0 or 1"},
        {"--set ReverbFilterId=2147483648", "whole number"},
        {"--set EQ1kHzGainDB=", "number"},
        {"--set EQ1kHzGainDB=3dB", "'3dB'"},
        {"--set EQ1kHzGainDB=nan", "'nan'"},
        {"--set EQ1kHzGainDB=1e39", "'1e39'"},
        {"--set DeviceOptimizationFilterFL=1,", "commas"},
        {"--set Device3DDatabaseFilter=1", "@FILE"},
        {"--at EQState=1", "SECONDS"},
        {"--at -1:EQState=1", "SECONDS"},
    };
    for (const auto& [line, reason] : kCases) {
        Options options;
        // Both file names are already there, so third.wav is one too many.
        const Outcome problem = ParseOptions(Words("in.wav out.wav "s + line), options);
        EXPECT_TRUE(Contains(Said(problem), reason)) << line;
        EXPECT_TRUE(problem && problem->status == ExitStatus::Usage) << line;
    }
}

} // namespace
} // namespace OrvaneHost
