#include "platform/event.h"

#include <windows.h>

#include <array>

namespace Platform {

void CEvent::Closer::operator()(EventHandle event) const
{
    CloseHandle(event);
}

ErrorNumber CEvent::Create()
{
    Close();
    m_handle.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    return IsOpen() ? kErrorSuccess : GetLastError();
}

ErrorNumber CEvent::Duplicate(EventHandle event)
{
    const HANDLE process = GetCurrentProcess();
    HANDLE copy = nullptr;
    const bool copied = DuplicateHandle(process, event, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    const ErrorNumber error = copied ? kErrorSuccess : GetLastError();
    m_handle.reset(copied ? copy : nullptr);
    return error;
}

void CEvent::Set() const
{
    SetEvent(Handle());
}

bool CEvent::Wait(std::chrono::milliseconds timeout) const
{
    return WaitForSingleObject(Handle(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

WaitOutcome WaitForEither(const CEvent& first, const CEvent& second)
{
    const std::array events{first.Handle(), second.Handle()};
    switch (WaitForMultipleObjects(events.size(), events.data(), FALSE, INFINITE)) {
    case WAIT_OBJECT_0:
        return WaitOutcome::First;
    case WAIT_OBJECT_0 + 1:
        return WaitOutcome::Second;
    default:
        return WaitOutcome::Failed;
    }
}

} // namespace Platform
