// The component's diagnostic output: levelled lines for the debug output and, where a host provides them, a log
// file and a sink. Any thread may log; a line costs no heap call, and one above the threshold takes no lock.
#pragma once

#include "foundation/format.h"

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

/// Keeps every line, reported errors included, out of every output while it lives: for an attempt that repeats one
/// whose failure has been reported already. It holds for all threads, so it is for moments, not for spans of work.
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
