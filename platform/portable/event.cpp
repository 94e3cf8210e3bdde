// An event is an eventfd: reading one takes its whole count, which is the automatic reset.
#include "platform/event.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>

namespace Platform {
namespace {

using Clock = std::chrono::steady_clock;

// Handles are descriptors plus one, so that the null handle is the invalid descriptor.
int ToDescriptor(EventHandle event)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(event) - 1);
}

EventHandle ToHandle(int descriptor)
{
    return reinterpret_cast<EventHandle>(std::intptr_t{descriptor} + 1);
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// Takes the signal of the first event that has one, and gives its index.
std::optional<std::size_t> TakeSignal(std::span<pollfd> events, std::optional<Clock::time_point> deadline)
{
    if (std::ranges::any_of(events, [](const pollfd& event) { return event.fd < 0; }))
        return std::nullopt;

    // Another waiter may take a signal between the poll and the read.
    for (;;) {
        const int ready = poll(events.data(), events.size(), deadline ? MillisecondsUntil(*deadline) : -1);
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return std::nullopt;
        for (std::size_t index = 0; index < events.size(); ++index) {
            std::uint64_t count = 0;
            if (read(events[index].fd, &count, sizeof(count)) > 0)
                return index;
            if (errno != EAGAIN)
                return std::nullopt;
        }
    }
}

pollfd ToPoll(const CEvent& event)
{
    return {.fd = ToDescriptor(event.Handle()), .events = POLLIN};
}

} // namespace

void CEvent::Closer::operator()(EventHandle event) const
{
    close(ToDescriptor(event));
}

ErrorNumber CEvent::Create()
{
    m_handle.reset(ToHandle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)));
    return IsOpen() ? kErrorSuccess : kErrorNotEnoughMemory;
}

ErrorNumber CEvent::Duplicate(EventHandle event)
{
    const int copy = fcntl(ToDescriptor(event), F_DUPFD_CLOEXEC, 0);
    const ErrorNumber failure = errno == EBADF ? kErrorInvalidHandle : kErrorNotEnoughMemory;
    m_handle.reset(ToHandle(copy));
    return IsOpen() ? kErrorSuccess : failure;
}

void CEvent::Set() const
{
    // Fails only without an event, or with one that is signalled already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(ToDescriptor(Handle()), &one, sizeof(one));
}

bool CEvent::Wait(std::chrono::milliseconds timeout) const
{
    std::array events{ToPoll(*this)};
    return TakeSignal(events, Clock::now() + timeout).has_value();
}

WaitOutcome WaitForEither(const CEvent& first, const CEvent& second)
{
    std::array events{ToPoll(first), ToPoll(second)};
    const auto index = TakeSignal(events, std::nullopt);
    if (!index)
        return WaitOutcome::Failed;
    return *index == 0 ? WaitOutcome::First : WaitOutcome::Second;
}

} // namespace Platform
