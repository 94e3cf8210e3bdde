/*
 * Hands debug text to the one registered listener, and keeps an error number for each thread with
 * texts for the known ones. One lock guards the receiver and its context and is held during
 * delivery, so once a listener's destructor returns, its receiver is neither running nor called
 * again.
 */
#include "platform/diagnostics.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace Platform {
namespace {

std::mutex g_listenerLock;
CDebugOutputListener::Receiver g_receiver = nullptr;
void* g_receiverContext = nullptr;

thread_local std::uint32_t t_lastError = 0;

void Deliver(std::u16string_view text)
{
    // The mutex is not recursive: a receiver that writes debug output itself, or destroys its
    // listener, would deadlock.
    const std::lock_guard lock(g_listenerLock);
    if (g_receiver)
        g_receiver(g_receiverContext, text);
}

// The errors that the portable services give, ended by CR LF like the system's own texts.
std::u16string_view Describe(std::uint32_t error)
{
    switch (error) {
    case 0:
        return u"Success.\r\n";
    case 2:
        return u"File not found.\r\n";
    case 5:
        return u"Access denied.\r\n";
    case 6:
        return u"Invalid handle.\r\n";
    case 8:
        return u"Not enough memory.\r\n";
    case 87:
        return u"Invalid parameter.\r\n";
    case 234:
        return u"More data available.\r\n";
    case 259:
        return u"No more items.\r\n";
    case 1018:
        return u"The key has been deleted.\r\n";
    default:
        return {};
    }
}

} // namespace

void DebugOutput(const char16_t* text)
{
    // The view measures the text up to its terminator, so null is not allowed.
    Deliver(text);
}

void DebugOutput(const char* text)
{
    std::array<char16_t, 2048> wide;
    std::size_t length = 0;
    // Text beyond 2048 characters is cut. Bytes are widened, not decoded, and the cast keeps 0xE9
    // at 0x00E9 where a signed char would give 0xFFE9.
    for (; length < wide.size() && text[length] != '\0'; ++length)
        wide[length] = static_cast<unsigned char>(text[length]);
    Deliver({wide.data(), length});
}

bool IsDebuggerAttached()
{
    return false;
}

CDebugOutputListener::CDebugOutputListener(Receiver receiver, void* context)
{
    const std::lock_guard lock(g_listenerLock);
    g_receiver = receiver;
    g_receiverContext = context;
}

CDebugOutputListener::~CDebugOutputListener()
{
    const std::lock_guard lock(g_listenerLock);
    g_receiver = nullptr;
}

std::uint32_t LastSystemError()
{
    return t_lastError;
}

void SetLastSystemError(std::uint32_t error)
{
    t_lastError = error;
}

std::u16string_view SystemErrorText(std::uint32_t error, std::span<char16_t> buffer)
{
    // Cuts to the buffer and adds no terminator: four characters of room give "Succ" for error 0.
    const std::u16string_view text = Describe(error).substr(0, buffer.size());
    std::ranges::copy(text, buffer.begin());
    return {buffer.data(), text.size()};
}

} // namespace Platform
