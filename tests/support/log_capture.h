// Collects the component's log lines, so that a test can check what a failure said.
#pragma once

#include "foundation/log.h"
#include "foundation/result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define EXPECT_OK(...) EXPECT_EQ((__VA_ARGS__), Result::Ok)
#define ASSERT_OK(...) ASSERT_EQ((__VA_ARGS__), Result::Ok)

namespace Common {
void PrintTo(Result result, std::ostream* stream);
} // namespace Common

namespace Testing {

/// The log's sink for as long as it lives. One at a time.
class CLogCapture : private Common::CLogSink {
public:
    explicit CLogCapture(LogLevel threshold = LogLevel::Warning);
    ~CLogCapture() override;

    std::vector<std::string> Lines() const;
    void Clear();

    /// Whether some line holds `text`; a failure shows the lines.
    testing::AssertionResult Contains(std::string_view text) const;

    /// Whether `result` is `expected` and some line holds `text`. Forgets the lines, ready for the next case.
    testing::AssertionResult Reported(Result result, Result expected, std::string_view text);

private:
    void LogWide(const char16_t* text, const char* category) override;
    void LogNarrow(const char* text, const char* category) override;

    LogLevel m_previousThreshold;
    std::vector<std::string> m_lines;
};

} // namespace Testing
