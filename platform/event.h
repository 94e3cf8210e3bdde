// Auto-reset events: one signal ends one wait, and is kept until there is one.
#pragma once

#include "platform/error_numbers.h"

#include <chrono>
#include <memory>

namespace Platform {

/// An event's handle as it crosses the component's interfaces: Windows' `HANDLE`.
using EventHandle = void*;

/// Owns a handle to an event. Any thread may signal it or wait for it; neither makes a heap call.
class CEvent {
public:
    /// Makes a new event, not signalled, in place of the one held.
    [[nodiscard]] ErrorNumber Create();

    /// Takes a handle of its own to someone else's event, in place of the one held.
    [[nodiscard]] ErrorNumber Duplicate(EventHandle event);

    void Close() { m_handle.reset(); }
    bool IsOpen() const { return m_handle != nullptr; }
    EventHandle Handle() const { return m_handle.get(); }

    void Set() const;

    /// Whether the event was signalled in time.
    bool Wait(std::chrono::milliseconds timeout) const;

private:
    struct Closer {
        void operator()(EventHandle event) const;
    };

    std::unique_ptr<void, Closer> m_handle;
};

enum class WaitOutcome { First, Second, Failed };

/// Waits for as long as it takes. When both are signalled the first wins, and the second stays signalled.
WaitOutcome WaitForEither(const CEvent& first, const CEvent& second);

} // namespace Platform
