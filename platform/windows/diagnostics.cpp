#include "platform/diagnostics.h"

#include <array>
#include <cstring>
#include <mutex>
#include <windows.h>

namespace Platform {
namespace {

// OutputDebugString hands its text to a debugger by raising one of these, with the length and the address.
constexpr DWORD kNarrowTextException = 0x40010006;
constexpr DWORD kWideTextException = 0x4001000A;

std::mutex g_listenerLock;
CDebugOutputListener::Receiver g_receiver = nullptr;
void* g_receiverContext = nullptr;
void* g_exceptionHandler = nullptr;

void Deliver(std::u16string_view text)
{
    const std::lock_guard lock(g_listenerLock);
    if (g_receiver)
        g_receiver(g_receiverContext, text);
}

// A vectored handler sees the exceptions of every module in the process, so it hears a loaded DLL too.
LONG CALLBACK CatchDebugOutput(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const bool isWide = record.ExceptionCode == kWideTextException;
    if ((!isWide && record.ExceptionCode != kNarrowTextException) || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;

    if (isWide) {
        Deliver(reinterpret_cast<const char16_t*>(record.ExceptionInformation[1]));
    } else {
        const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        std::array<char16_t, 4096> wide;
        const int length = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(strnlen(text, wide.size())),
                                               reinterpret_cast<wchar_t*>(wide.data()), static_cast<int>(wide.size()));
        Deliver({wide.data(), static_cast<std::size_t>(length)});
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

void DebugOutput(const char16_t* text)
{
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(text));
}

void DebugOutput(const char* text)
{
    OutputDebugStringA(text);
}

bool IsDebuggerAttached()
{
    return IsDebuggerPresent();
}

CDebugOutputListener::CDebugOutputListener(Receiver receiver, void* context)
{
    const std::lock_guard lock(g_listenerLock);
    g_receiver = receiver;
    g_receiverContext = context;
    g_exceptionHandler = AddVectoredExceptionHandler(1, CatchDebugOutput);
}

CDebugOutputListener::~CDebugOutputListener()
{
    const std::lock_guard lock(g_listenerLock);
    RemoveVectoredExceptionHandler(g_exceptionHandler);
    g_receiver = nullptr;
}

std::uint32_t LastSystemError()
{
    return GetLastError();
}

void SetLastSystemError(std::uint32_t error)
{
    SetLastError(error);
}

std::u16string_view SystemErrorText(std::uint32_t error, std::span<char16_t> buffer)
{
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, LANG_USER_DEFAULT,
                       reinterpret_cast<wchar_t*>(buffer.data()), static_cast<DWORD>(buffer.size()), nullptr);
    return {buffer.data(), length};
}

} // namespace Platform
