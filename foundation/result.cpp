#include "foundation/result.h"

#include "foundation/log.h"
#include "platform/diagnostics.h"

namespace Common {
namespace {

constexpr std::size_t kDetailCapacity = 256;
constexpr std::size_t kLineCapacity = 512;
constexpr std::size_t kSystemTextCapacity = 2048;

} // namespace

void PublishReport(std::u16string_view line)
{
    // The system's texts end in CR LF.
    while (line.size() > 1 && (line.back() == u'\r' || line.back() == u'\n'))
        line.remove_suffix(1);
    if (CQuietLog::IsQuiet())
        return;
    if (CHeldLines* held = CHeldLines::OfThisThread()) {
        held->Hold(CHeldLines::EKind::Report, LogLevel::Error, kLogCategory, line);
        return;
    }

    const std::lock_guard lock(GetLogState().Lock());
    static const bool debugged = Platform::IsDebuggerAttached();
    if (!debugged) {
        std::array<char16_t, kLineCapacity + 1> terminated;
        FormatWide(terminated, u"%s\n", line);
        Platform::DebugOutput(terminated.data());
    }
    Log(LogLevel::Error, u"%s", line);
}

std::u16string_view GetErrorCodeName(Result code)
{
    static constexpr std::pair<Result, std::u16string_view> kNames[] = {
        {Result::Ok, u"no error"},
        {Result::OutOfMemory, u"out of memory"},
        {Result::SystemError, u"unknown system error"},
        {Result::ThirdPartyError, u"error in a third party framework"},
        {Result::StlException, u"STL exception"},
        {Result::CannotOpen, u"cannot open resource"},
        {Result::CannotRead, u"cannot read resource"},
        {Result::CannotWrite, u"cannot write to resource"},
        {Result::AccessDenied, u"access denied"},
        {Result::TimedOut, u"the operation timed out"},
        {Result::OutOfBounds, u"argument is out of bounds"},
        {Result::InvalidParameter, u"invalid parameter"},
        {Result::InvalidOperation, u"invalid operation in this context"},
        {Result::AlreadyExists, u"resource or object already exists"},
        {Result::NotFound, u"resource or object not found"},
        {Result::NotSupported, u"this feature is not supported"},
        {Result::Unavailable, u"unavailable resource, function or feature"},
        {Result::NotImplemented, u"this feature has not been implemented yet"},
        {Result::Unreachable, u"the code section should not be reached"},
        {Result::GenericError, u"generic error"},
    };
    for (const auto& [named, name] : kNames) {
        if (named == code)
            return name;
    }
    return u"deprecated or unknown error code";
}

std::u16string_view GetSystemErrorText(std::uint32_t error, std::span<char16_t> buffer)
{
    const std::u16string_view text = Platform::SystemErrorText(error, buffer);
    return text.empty() ? u"Unknown system error" : text;
}

Result ReportErrorText(std::string_view context, Result code, const char16_t* format, FormatArguments arguments)
{
    if (!format && code == Result::SystemError)
        return ReportRaisedError(context, Platform::LastSystemError());

    std::array<char16_t, kLineCapacity> line;
    if (format) {
        std::array<char16_t, kDetailCapacity> detail;
        FormatText(detail, format, arguments);
        FormatWide(line, u"Error %d in function %S: %s", code, context, detail.data());
    } else {
        FormatWide(line, u"Error %d (%s) in function %S", code, GetErrorCodeName(code), context);
    }
    PublishReport(line.data());
    return code;
}

Result ReportRaisedError(std::string_view context, std::uint32_t error, const char* function)
{
    std::array<char16_t, kSystemTextCapacity> buffer;
    const std::u16string_view text = GetSystemErrorText(error, buffer);
    if (function)
        return ReportError(context, Result::SystemError, u"%S raised error %d: %s", function, error, text);
    return ReportError(context, Result::SystemError, u"System error %d: %s", error, text);
}

} // namespace Common
