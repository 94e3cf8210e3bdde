// The component's diagnostic output: levelled lines for the debug output and, where a host provides them, a log
// file and a sink. Any thread may log; a line costs no heap call, and one above the threshold takes no lock. A
// real-time call holds its lines back, and a later call that may wait writes them.
#pragma once

#include "foundation/format.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace Common {

enum class LogLevel : std::int32_t { Off = 0, Error = 1, Warning = 2, Detail = 3, Trace = 4 };

inline constexpr const char* kLogCategory = "Kestrin";

/// Receives every line that is written, under the log lock.
class CLogSink {
public:
    virtual ~CLogSink() = default;
    virtual void LogWide(const char16_t* text, const char* category) = 0;
    virtual void LogNarrow(const char* text, const char* category) = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

/// Where lines go, and which. There is one for the process: see `GetLogState`.
class CLogState {
public:
    ~CLogState() { CloseLog(); }

    LogLevel Threshold() const { return m_threshold.load(std::memory_order_relaxed); }
    void SetThreshold(LogLevel threshold) { m_threshold.store(threshold, std::memory_order_relaxed); }
    void SetSink(CLogSink* sink);
    void SetFile(UniqueFile file);

    /// Signs off in the log file and closes it, if there is one.
    void CloseLog();

    /// The log lock. It is re-entrant, so that the error reporter can log while it holds it.
    std::recursive_mutex& Lock() { return m_lock; }

    template <class Char>
    void Write(LogLevel level, const char* category, const Char* format, FormatArguments arguments);

private:
    void WriteToFile(CFormatArgument message);

    std::recursive_mutex m_lock;
    std::atomic<LogLevel> m_threshold = LogLevel::Warning;
    UniqueFile m_file;
    std::int32_t m_fileLines = 0;
    CLogSink* m_sink = nullptr;
};

CLogState& GetLogState();

/// Keeps every line of the calling thread, reported errors included, out of every output while it lives: for an
/// attempt that repeats one whose failure has been reported already. Other threads log as before.
class CQuietLog {
public:
    explicit CQuietLog(bool isQuiet = true);
    ~CQuietLog();
    CQuietLog(const CQuietLog&) = delete;
    CQuietLog& operator=(const CQuietLog&) = delete;

    static bool IsQuiet();

private:
    bool m_isQuiet;
};

/// Lines that a call which must not wait has logged, kept as they were written, for a later call to write: writing
/// takes the log lock and may reach a file. It keeps the first few, each as long as an error report, and lets the rest
/// go.
class CHeldLines {
public:
    static constexpr std::size_t kCapacity = 4;
    static constexpr std::size_t kLineCapacity = 512;

    CHeldLines() = default;
    CHeldLines(const CHeldLines&) = delete;
    CHeldLines& operator=(const CHeldLines&) = delete;
    ~CHeldLines() { Publish(); }

    bool IsEmpty() const { return m_count == 0; }

    /// Writes what it holds, in the order in which it was logged, and forgets it. It takes the log lock.
    void Publish();

    // For the logger and the error reporter.

    /// The lines of the calling thread's call that holds them back, if it is in one.
    static CHeldLines* OfThisThread();

    enum class EKind : std::uint8_t {
        Wide,
        Narrow, ///< its bytes held one a character
        Report, ///< a line of the error reporter, which reaches the debug output twice
    };
    void Hold(EKind kind, LogLevel level, const char* category, std::u16string_view text);
    void Hold(LogLevel level, const char* category, std::string_view text);

private:
    struct Line {
        EKind kind;
        LogLevel level;
        const char* category;
        std::size_t length;
        std::array<char16_t, kLineCapacity> text;
    };
    std::array<Line, kCapacity> m_lines;
    std::size_t m_count = 0;
};

/// While it lives, what the calling thread logs is held by `lines`, and none of it takes the log lock.
class CHoldLog {
public:
    explicit CHoldLog(CHeldLines& lines);
    ~CHoldLog();
    CHoldLog(const CHoldLog&) = delete;
    CHoldLog& operator=(const CHoldLog&) = delete;

private:
    CHeldLines* m_previous;
};

/// Writes one line when `level` does not exceed the threshold.
template <class... Args>
void Log(LogLevel level, const char16_t* format, const Args&... args)
{
    GetLogState().Write(level, kLogCategory, format, PackArguments(args...));
}

template <class... Args>
void LogNarrow(LogLevel level, const char* format, const Args&... args)
{
    GetLogState().Write(level, kLogCategory, format, PackArguments(args...));
}

} // namespace Common

using Common::Log;
using Common::LogLevel;
using Common::LogNarrow;
