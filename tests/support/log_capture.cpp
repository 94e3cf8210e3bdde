/*
 * Registers itself as the log's sink, keeps each line it is handed as UTF-8 and searches the lines
 * for text. Contains() works on the copy that Lines() takes under the log's lock, so the lock is
 * not held while a message is built.
 */
#include "tests/support/log_capture.h"

#include "foundation/text.h"
#include "tests/support/heap_probe.h"

void Common::PrintTo(Result result, std::ostream* stream)
{
    *stream << static_cast<std::uint32_t>(result) << " (" << WideToUtf8(GetErrorCodeName(result)) << ')';
}

namespace Testing {

using Common::GetLogState;

CLogCapture::CLogCapture(LogLevel threshold) : m_previousThreshold(GetLogState().Threshold())
{
    GetLogState().SetThreshold(threshold);
    GetLogState().SetSink(this);
}

CLogCapture::~CLogCapture()
{
    // The log must let go of this object before its members are destroyed. No sink is left, even
    // if one was set before.
    GetLogState().SetSink(nullptr);
    GetLogState().SetThreshold(m_previousThreshold);
}

std::vector<std::string> CLogCapture::Lines() const
{
    const std::lock_guard lock(GetLogState().Lock());
    return m_lines;
}

void CLogCapture::Clear()
{
    const std::lock_guard lock(GetLogState().Lock());
    m_lines.clear();
}

testing::AssertionResult CLogCapture::Contains(std::string_view text) const
{
    auto failure = testing::AssertionFailure() << "no log line holds \"" << text << "\"; the log is:";
    for (const std::string& line : Lines()) {
        if (line.find(text) != std::string::npos)
            return testing::AssertionSuccess() << "the log holds \"" << line << '"';
        failure << "\n  " << line;
    }
    return failure;
}

testing::AssertionResult CLogCapture::Reported(Result result, Result expected, std::string_view text)
{
    // Searched before Clear() empties the log, though a wrong result is reported ahead of missing
    // text.
    testing::AssertionResult outcome = Contains(text);
    Clear();
    if (result != expected)
        return testing::AssertionFailure()
               << "the result is " << testing::PrintToString(result) << ", not " << testing::PrintToString(expected);
    return outcome;
}

void CLogCapture::LogWide(const char16_t* text, const char* /*category*/)
{
    // Storing the line allocates; if counted, that would shift the index at which a test's
    // CHeapProbe fails.
    const CUncountedHeap uncounted;
    m_lines.push_back(Common::WideToUtf8(text));
}

void CLogCapture::LogNarrow(const char* text, const char* /*category*/)
{
    const CUncountedHeap uncounted;
    m_lines.emplace_back(text);
}

} // namespace Testing
