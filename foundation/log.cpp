#include "foundation/log.h"

#include "foundation/result.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"

#include <algorithm>
#include <utility>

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

thread_local std::int32_t t_quietCount = 0;
thread_local CHeldLines* t_heldLines = nullptr;

} // namespace

CQuietLog::CQuietLog(bool isQuiet) : m_isQuiet(isQuiet)
{
    if (m_isQuiet)
        ++t_quietCount;
}

CQuietLog::~CQuietLog()
{
    if (m_isQuiet)
        --t_quietCount;
}

bool CQuietLog::IsQuiet()
{
    return t_quietCount != 0;
}

CHoldLog::CHoldLog(CHeldLines& lines) : m_previous(std::exchange(t_heldLines, &lines)) {}

CHoldLog::~CHoldLog()
{
    t_heldLines = m_previous;
}

CHeldLines* CHeldLines::OfThisThread()
{
    return t_heldLines;
}

void CHeldLines::Hold(EKind kind, LogLevel level, const char* category, std::u16string_view text)
{
    if (m_count == kCapacity)
        return;
    Line& line = m_lines[m_count++];
    line.kind = kind;
    line.level = level;
    line.category = category;
    line.length = std::min(text.size(), kLineCapacity - 1);
    std::copy_n(text.begin(), line.length, line.text.begin());
    line.text[line.length] = 0;
}

void CHeldLines::Hold(LogLevel level, const char* category, std::string_view text)
{
    std::array<char16_t, kLineCapacity> bytes;
    const std::size_t length = std::min(text.size(), kLineCapacity);
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), bytes.begin(),
                   [](char byte) { return static_cast<char16_t>(static_cast<unsigned char>(byte)); });
    Hold(EKind::Narrow, level, category, {bytes.data(), length});
}

void CHeldLines::Publish()
{
    // Written from a call that may itself hold lines back: these go out now.
    CHeldLines* const holder = std::exchange(t_heldLines, nullptr);
    for (const Line& line : std::span(m_lines).first(std::exchange(m_count, 0))) {
        switch (line.kind) {
        case EKind::Wide:
            GetLogState().Write(line.level, line.category, u"%s", PackArguments(line.text.data()));
            break;
        case EKind::Narrow: {
            std::array<char, kLineCapacity> text;
            std::transform(line.text.begin(), line.text.begin() + static_cast<std::ptrdiff_t>(line.length) + 1,
                           text.begin(), [](char16_t byte) { return static_cast<char>(byte); });
            GetLogState().Write(line.level, line.category, "%s", PackArguments(text.data()));
            break;
        }
        case EKind::Report:
            PublishReport({line.text.data(), line.length});
            break;
        }
    }
    t_heldLines = holder;
}

template <class Char>
void CLogState::Write(LogLevel level, const char* category, const Char* format, FormatArguments arguments)
{
    const LogLevel threshold = Threshold();
    if (threshold < level || !format || CQuietLog::IsQuiet())
        return;

    std::array<Char, kLineCapacity> message;
    FormatText(message, format, arguments);
    if (CHeldLines* held = CHeldLines::OfThisThread()) {
        if constexpr (std::same_as<Char, char>)
            held->Hold(level, category, message.data());
        else
            held->Hold(CHeldLines::EKind::Wide, level, category, message.data());
        return;
    }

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
