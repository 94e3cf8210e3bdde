/*
 * Checks where log lines go: to the debug output, to a capturing sink and to a file. The fixture
 * collects the debug output while each test sets a threshold through its capture, then compares
 * both lists. Later tests cover error reports, lines held back or silenced for one thread, and
 * reporting when memory has run out.
 */
#include "foundation/text.h"
#include "platform/diagnostics.h"
#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace Common {
namespace {

using Lines = std::vector<std::string>;

class Logging : public testing::Test {
protected:
    // Must be declared before the listener, which keeps its address: members are destroyed in
    // reverse order, so the list outlives the callback that fills it.
    Lines m_debugOutput;
    Platform::CDebugOutputListener m_listener{
        [](void* lines, std::u16string_view text) { static_cast<Lines*>(lines)->push_back(WideToUtf8(text)); },
        &m_debugOutput};
};

TEST_F(Logging, WritesErrorsAndWarningsByDefault)
{
    Log(LogLevel::Error, u"wide %d", 1);
    LogNarrow(LogLevel::Warning, "narrow %d", 2);
    Log(LogLevel::Detail, u"hidden");
    // A null format writes nothing, so only two lines are expected.
    Log(LogLevel::Error, nullptr);
    EXPECT_EQ(m_debugOutput, (Lines{"wide 1\n", "narrow 2\n"}));
}

TEST_F(Logging, ThresholdZeroLeavesOnlyTheSink)
{
    const Testing::CLogCapture log(LogLevel::Off);
    Log(LogLevel::Error, u"hidden");
    // A line at level Off passes even a threshold of Off, but reaches the capture alone and not
    // the debug output.
    Log(LogLevel::Off, u"sunk");
    EXPECT_EQ(log.Lines(), Lines{"sunk"});
    EXPECT_EQ(m_debugOutput, Lines{});
}

TEST_F(Logging, NumbersFileLinesAndSignsOff)
{
    const std::string path = testing::TempDir() + "orvane_log_test.txt";
    GetLogState().SetFile(UniqueFile(std::fopen(path.c_str(), "w")));
    Log(LogLevel::Error, u"first");
    LogNarrow(LogLevel::Error, "second");
    // Closing adds the rule of dashes and the sign-off, so it must come before the file is read.
    GetLogState().CloseLog();

    Lines lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // Windows does not let a file be removed while this stream has it open.
    file.close();
    std::filesystem::remove(path);

    ASSERT_EQ(lines.size(), 4u);
    // Eight digits and a tab put the time at offset 9. It varies from run to run, so a fixed text
    // of the same length replaces it.
    EXPECT_EQ(lines[0].replace(9, 8, "hh:mm:ss"), "00000000\thh:mm:ss\tfirst");
    EXPECT_EQ(lines[1].replace(9, 8, "hh:mm:ss"), "00000001\thh:mm:ss\tsecond");
    EXPECT_EQ(lines[2], std::string(80, '-'));
    EXPECT_EQ(lines[3].replace(12, 24, "date"), "Log stopped date");
}

TEST_F(Logging, ReportsNameTheCodeOrGiveTheDetail)
{
    const Testing::CLogCapture log;
    // Without a detail the report names the code in parentheses; with one, the detail follows a
    // colon instead.
    EXPECT_EQ(ReportError("A::B", Result::InvalidParameter), Result::InvalidParameter);
    EXPECT_EQ(ReportError("A::B", Result::OutOfBounds, u"Invalid setting member %s", u"fB"), Result::OutOfBounds);
    EXPECT_EQ(ReportError("A::B", Result{23}), Result{23});
    // 0x2ABCDEF is 44813807 in decimal, as the report prints it. The raised code appears only in
    // the text, since the result is SystemError.
    EXPECT_EQ(ReportRaisedError("A::B", 0x2ABCDEF, "Call"), Result::SystemError);
    EXPECT_EQ(log.Lines(), (Lines{"Error 11 (invalid parameter) in function A::B",
                                  "Error 10 in function A::B: Invalid setting member fB",
                                  "Error 23 (deprecated or unknown error code) in function A::B",
                                  "Error 2 in function A::B: Call raised error 44813807: Unknown system error"}));
    EXPECT_EQ(m_debugOutput.size(), 8u) << "once from the reporter, once from the logger";
}

TEST_F(Logging, ReportsTheLastSystemErrorOnOneLine)
{
    const Testing::CLogCapture log;
    Platform::SetLastSystemError(2);
    EXPECT_EQ(ReportError("A::B", Result::SystemError), Result::SystemError);
    ASSERT_TRUE(log.Contains("Error 2 in function A::B: System error 2: "));
    EXPECT_FALSE(log.Contains("Unknown system error"));
    // System messages on Windows usually end in a line break, which must not reach the log.
    EXPECT_EQ(log.Lines()[0].find_first_of("\r\n"), std::string::npos);
}

TEST_F(Logging, HeldLinesAreWrittenAsTheyWereOnlyWhenPublished)
{
    const Testing::CLogCapture log(LogLevel::Trace);
    // Declared outside the holding scope, because the lines are published after that scope has
    // ended.
    CHeldLines held;
    std::size_t heapCalls = 0;
    {
        const CHoldLog holds(held);
        {
            const Testing::CHeapProbe heap;
            Log(LogLevel::Warning, u"wide %d", 1);
            LogNarrow(LogLevel::Trace, "narrow \xC3\xA9");
            Ignore(ReportError("A::B", Result::InvalidParameter));
            // Silencing wins over holding: this line is dropped and does not turn up when the rest
            // are published.
            const CQuietLog quiet;
            Log(LogLevel::Error, u"quiet");
            // Read before the thread below is started, since creating a thread may itself use the
            // heap.
            heapCalls = heap.Calls();
        }
        // Another thread writes at once.
        std::thread([] { Log(LogLevel::Error, u"elsewhere"); }).join();
        // Only "more 0" still finds room among the held lines; the other two are lost.
        for (int more = 0; more < 3; ++more)
            Log(LogLevel::Error, u"more %d", more);
    }
    EXPECT_EQ(log.Lines(), Lines{"elsewhere"});
    EXPECT_EQ(m_debugOutput, Lines{"elsewhere\n"});
    EXPECT_EQ(heapCalls, 0u);

    held.Publish();
    EXPECT_EQ(log.Lines(), (Lines{"elsewhere", "wide 1", "narrow \xC3\xA9",
                                  "Error 11 (invalid parameter) in function A::B", "more 0"}));
    EXPECT_EQ(m_debugOutput.size(), 6u) << "the report twice";
    // The first call emptied the store, so a second adds nothing.
    held.Publish();
    EXPECT_EQ(log.Lines().size(), 5u);
}

TEST_F(Logging, QuietingKeepsOnlyTheCallingThreadsLinesBack)
{
    const Testing::CLogCapture log;
    const CQuietLog quiet;
    Log(LogLevel::Error, u"mine");
    Ignore(ReportError("A::B", Result::InvalidParameter));
    std::thread([] {
        Log(LogLevel::Error, u"other");
        Ignore(ReportError("C::D", Result::InvalidParameter));
    }).join();
    EXPECT_EQ(log.Lines(), (Lines{"other", "Error 11 (invalid parameter) in function C::D"}));
}

TEST(Reporter, TurnsExhaustedMemoryIntoItsCodeWithoutAllocating)
{
    std::string text;
    const Testing::CHeapProbe heap(0);
    // 1000 characters exceed the string's internal buffer, so resizing must allocate. A count of
    // one shows that this refused request was the only one and that the report made none.
    EXPECT_EQ(CatchOutOfMemory("A::B", [&] { text.resize(1000); }), Result::OutOfMemory);
    EXPECT_EQ(heap.Allocations(), 1u);
}

} // namespace
} // namespace Common
