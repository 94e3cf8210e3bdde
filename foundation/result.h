// Result codes, and the reporter through which every failure is announced once, where it arises.
#pragma once

#include "foundation/format.h"

#include <initializer_list>
#include <new>

namespace Common {

// clang-format off
enum class [[nodiscard]] Result : std::uint32_t {
    Ok               = 0,
    OutOfMemory      = 1,
    SystemError      = 2,
    ThirdPartyError  = 3,
    StlException     = 4,
    CannotOpen       = 5,
    CannotRead       = 6,
    CannotWrite      = 7,
    AccessDenied     = 8,
    TimedOut         = 9,
    OutOfBounds      = 10,
    InvalidParameter = 11,
    InvalidOperation = 12,
    AlreadyExists    = 13,
    NotFound         = 14,
    NotSupported     = 15,
    Unavailable      = 16,
    NotImplemented   = 20,
    Unreachable      = 21,
    GenericError     = 22,
};
// clang-format on

constexpr bool Failed(Result result)
{
    return result != Result::Ok;
}

/// Marks a result that has been reported already and changes nothing for the caller.
constexpr void Ignore(Result /*result*/) {}

/// For steps that are all taken, whichever of them fail: those of a braced list run in order.
constexpr Result FirstFailure(std::initializer_list<Result> results)
{
    for (const Result result : results) {
        if (Failed(result))
            return result;
    }
    return Result::Ok;
}

std::u16string_view GetErrorCodeName(Result code);

/// The system's text for one of its error numbers, held in `buffer`.
std::u16string_view GetSystemErrorText(std::uint32_t error, std::span<char16_t> buffer);

/// Sends a finished report line to the debug output and the log.
void PublishReport(std::u16string_view line);

Result ReportErrorText(std::string_view context, Result code, const char16_t* format, FormatArguments arguments);

/// Logs a failure of the function named `context` ("Namespace::Class::Method") and gives `code` back.
template <class... Args>
Result ReportError(std::string_view context, Result code, const char16_t* format = nullptr, const Args&... args)
{
    static_cast<void>(ReportErrorText(context, code, format, PackArguments(args...)));
    return code; // in plain sight, so that analysers know a failure from a success
}

/// Reports the error number that a system function returned; gives `Result::SystemError`.
Result ReportRaisedError(std::string_view context, std::uint32_t error, const char* function = nullptr);

/// Runs an operation that allocates, and turns exhausted memory into its result code.
template <class Operation>
Result CatchOutOfMemory(std::string_view context, Operation&& operation)
{
    try {
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            return Result::Ok;
        } else {
            return operation();
        }
    } catch (const std::bad_alloc&) {
        return ReportError(context, Result::OutOfMemory);
    }
}

} // namespace Common

using Common::CatchOutOfMemory;
using Common::Failed;
using Common::FirstFailure;
using Common::Ignore;
using Common::ReportError;
using Common::Result;

/// Passes a failure up unchanged.
#define RETURN_IF_FAILED(...)                                                                                          \
    do {                                                                                                               \
        if (const Result failure_ = (__VA_ARGS__); Failed(failure_))                                                   \
            return failure_;                                                                                           \
    } while (false)
