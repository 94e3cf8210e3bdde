// The system's debug output and its error numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Platform {

/// Sends terminated text to whoever listens to the debug output; without a listener it is dropped.
void DebugOutput(const char16_t* text);
void DebugOutput(const char* text);

bool IsDebuggerAttached();

/// Receives this process's debug output while it lives, as a debugger would. One at a time.
class CDebugOutputListener {
public:
    using Receiver = void (*)(void* context, std::u16string_view text);

    CDebugOutputListener(Receiver receiver, void* context);
    ~CDebugOutputListener();
    CDebugOutputListener(const CDebugOutputListener&) = delete;
    CDebugOutputListener& operator=(const CDebugOutputListener&) = delete;
};

/// The error number of the calling thread's last failed system call.
std::uint32_t LastSystemError();
void SetLastSystemError(std::uint32_t error);

/// The system's text for an error number, held in `buffer`; empty when the system has none.
std::u16string_view SystemErrorText(std::uint32_t error, std::span<char16_t> buffer);

} // namespace Platform
