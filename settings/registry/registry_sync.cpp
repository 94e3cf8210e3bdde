#include "settings/registry/registry_sync.h"

#include "foundation/log.h"

#include <system_error>

namespace OrvaneSettings {
namespace {

constexpr std::chrono::milliseconds kRearmDelay{100};

} // namespace

Result CRegistrySync::Start()
{
    constexpr std::string_view kContext = "OrvaneSettings::COrvaneSettingsIOBaseRegistry::StartRegistrySync";
    Stop();
    for (Platform::CEvent* event : {&m_changeEvent, &m_stopEvent}) {
        if (const Platform::ErrorNumber error = event->Create())
            return Common::ReportRaisedError(kContext, error, "CreateEventW");
    }
    try {
        return CatchOutOfMemory(kContext, [this] { m_thread = std::thread(&CRegistrySync::RegistrySyncThread, this); });
    } catch (const std::system_error&) {
        return ReportError(kContext, Result::OutOfMemory);
    }
}

void CRegistrySync::Stop()
{
    if (m_thread.joinable()) {
        m_stopEvent.Set();
        m_thread.join();
    }
    m_changeEvent.Close();
    m_stopEvent.Close();
}

std::optional<SettingSet> CRegistrySync::Collect(ClientKind client)
{
    Mailbox& mailbox = MailboxOf(client);
    // If the thread holds the lock, it is leaving a newer reading for the next call.
    if (!mailbox.isFull || !mailbox.lock.try_lock())
        return std::nullopt;
    Reading reading = mailbox.reading;
    mailbox.isFull = false;
    mailbox.lock.unlock();

    // When the owner has been at the set meanwhile, there is no telling who saw it last: ask the registry.
    if (reading.ownerAccesses != mailbox.ownerAccesses) {
        const Result result = GetModifiedSettingsBitset(m_key, ModifiedSetName(client), reading.set);
        NoteOwnerAccess(client);
        if (Failed(result))
            return std::nullopt;
    }
    return reading.set;
}

void CRegistrySync::RegistrySyncThread()
{
    for (bool isRunning = true; isRunning;) {
        // Re-arm before reading: a write that lands in between would otherwise never wake us.
        const Platform::ErrorNumber error = m_key.NotifyValueChange(m_changeEvent);
        for (const ClientKind client : kSyncedClients)
            ReadSet(client);

        if (!error || error == Platform::kErrorKeyDeleted)
            isRunning = WaitForEither(m_stopEvent, m_changeEvent) == Platform::WaitOutcome::Second;
        else
            isRunning = !m_stopEvent.Wait(kRearmDelay);
    }
}

void CRegistrySync::ReadSet(ClientKind client)
{
    Mailbox& mailbox = MailboxOf(client);
    Reading reading{.ownerAccesses = mailbox.ownerAccesses};
    if (const Result result = GetModifiedSettingsBitset(m_key, ModifiedSetName(client), reading.set); Failed(result)) {
        Log(LogLevel::Trace,
            u"COrvaneSettingsIOBaseRegistry::RegistrySyncThread Failed to GetBinaryValue %s (error: %d).",
            ModifiedSetName(client), result);
        return;
    }
    const std::lock_guard guard(mailbox.lock);
    mailbox.reading = reading;
    mailbox.isFull = true;
}

} // namespace OrvaneSettings
