#include "foundation/log.h"

#include "platform/clock.h"
#include "platform/diagnostics.h"

namespace Common {
namespace {

constexpr std::size_t kLineCapacity = 2048;

template <class Char>
void SendLineToDebugOutput(const Char* message)
{
    static constexpr std::array<Char, 4> kLineFormat = {'%', 's', '\n'};
    std::array<Char, kLineCapacity> line;
    FormatText(line, kLineFormat.data(), PackArguments(message));
    Platform::DebugOutput(line.data());
}

} // namespace

CLogState& GetLogState()
{
    static CLogState state;
    return state;
}

void CLogState::SetSink(CLogSink* sink)
{
    const std::lock_guard lock(m_lock);
    m_sink = sink;
}

void CLogState::SetFile(UniqueFile file)
{
    const std::lock_guard lock(m_lock);
    CloseLog();
    m_file = std::move(file);
}

void CLogState::CloseLog()
{
    const std::lock_guard lock(m_lock);
    if (!m_file)
        return;

    constexpr std::string_view kDays = "SunMonTueWedThuFriSat";
    constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::tm now = Platform::LocalTime();
    std::array<char, 32> date;
    FormatNarrow(date, "%s %s %2d %02d:%02d:%02d %d", kDays.substr(std::size_t{3} * now.tm_wday, 3),
                 kMonths.substr(std::size_t{3} * now.tm_mon, 3), now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
                 1900 + now.tm_year);

    for (int i = 0; i < 80; ++i)
        std::fputc('-', m_file.get());
    std::fprintf(m_file.get(), "\nLog stopped %s\n", date.data());
    m_file.reset();
}

namespace {

std::atomic<std::int32_t> g_quietCount = 0;

} // namespace

CQuietLog::CQuietLog(bool isQuiet) : m_isQuiet(isQuiet)
{
    if (m_isQuiet)
        ++g_quietCount;
}

CQuietLog::~CQuietLog()
{
    if (m_isQuiet)
        --g_quietCount;
}

bool CQuietLog::IsQuiet()
{
    return g_quietCount.load(std::memory_order_relaxed) != 0;
}

template <class Char>
void CLogState::Write(LogLevel level, const char* category, const Char* format, FormatArguments arguments)
{
    const LogLevel threshold = Threshold();
    if (threshold < level || !format || CQuietLog::IsQuiet())
        return;

    std::array<Char, kLineCapacity> message;
    FormatText(message, format, arguments);

    const std::lock_guard lock(m_lock);
    if (threshold != LogLevel::Off) {
        SendLineToDebugOutput(message.data());
        if (m_file)
            WriteToFile(CFormatArgument(message.data()));
    }
    if (!m_sink)
        return;
    if constexpr (std::same_as<Char, char>)
        m_sink->LogNarrow(message.data(), category);
    else
        m_sink->LogWide(message.data(), category);
}

template void CLogState::Write(LogLevel, const char*, const char*, FormatArguments);
template void CLogState::Write(LogLevel, const char*, const char16_t*, FormatArguments);

void CLogState::WriteToFile(CFormatArgument message)
{
    std::array<char, 3 * kLineCapacity> utf8;
    FormatText(utf8, "%s", {&message, 1});
    const std::tm now = Platform::LocalTime();
    std::fprintf(m_file.get(), "%08d\t%02d:%02d:%02d\t%s\n", m_fileLines++, now.tm_hour, now.tm_min, now.tm_sec,
                 utf8.data());
    std::fflush(m_file.get());
}

} // namespace Common
