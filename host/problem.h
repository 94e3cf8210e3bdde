// Why the host cannot go on, in words for its user.
#pragma once

#include "foundation/format.h"

#include <optional>

namespace OrvaneHost {

// The values are the process's exit codes. `Failure` and `Misuse` below set 1 and 2; a run without
// a problem carries no `Problem` at all.
enum class ExitStatus { Success = 0, Failure = 1, Usage = 2 };

// `Outcome` wraps this in an optional, so a function reports success with `return {}`.
struct Problem {
    ExitStatus status;
    std::string text;
};

/// Empty when all went well.
using Outcome = std::optional<Problem>;

template <class... Args>
std::string Formatted(std::string_view format, const Args&... args)
{
    // A message has room for 2047 characters and its closing zero. The array starts uninitialised
    // and is read back up to the first zero, so this relies on `FormatNarrow` to end the text,
    // even an empty or overlong one.
    std::array<char, 2048> text;
    Common::FormatNarrow(text, format, args...);
    return text.data();
}

template <class... Args>
Problem Failure(std::string_view format, const Args&... args)
{
    return {ExitStatus::Failure, Formatted(format, args...)};
}

// For mistakes in what the user asked; `Failure` is for a run that was asked for properly and
// could not be done.
template <class... Args>
Problem Misuse(std::string_view format, const Args&... args)
{
    return {ExitStatus::Usage, Formatted(format, args...)};
}

} // namespace OrvaneHost

/// Passes a problem up unchanged.
#define RETURN_IF_PROBLEM(...)                                                                                         \
    do {                                                                                                               \
        if (OrvaneHost::Outcome problem_ = (__VA_ARGS__))                                                              \
            return problem_;                                                                                           \
    } while (false)
