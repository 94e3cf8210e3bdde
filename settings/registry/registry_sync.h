// Follows the modification sets of a stream's key on a thread of its own, so that the audio thread need not poll the
// registry. The thread only leaves what it read to be collected: the owner alone changes its sets, and never waits.
#pragma once

#include "settings/registry/modification_sets.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace OrvaneSettings {

class CRegistrySync {
public:
    explicit CRegistrySync(const CRegistryKey& key) : m_key(key) {}
    ~CRegistrySync() { Stop(); }

    Result Start();

    /// Returns once the thread has ended.
    void Stop();

    /// The client's set, if the thread has read it since the last call. Never older than what the owner has seen.
    std::optional<SettingSet> Collect(ClientKind client);

    /// To be called when the owner has itself read or written the client's set.
    void NoteOwnerAccess(ClientKind client) { ++MailboxOf(client).ownerAccesses; }

private:
    struct Reading {
        SettingSet set;
        std::uint32_t ownerAccesses; ///< before the set was read
    };
    struct Mailbox {
        std::atomic<std::uint32_t> ownerAccesses = 0;
        std::atomic<bool> isFull = false;
        std::mutex lock;
        Reading reading;
    };

    Mailbox& MailboxOf(ClientKind client) { return m_mailboxes[static_cast<std::size_t>(client)]; }
    void RegistrySyncThread();
    void ReadSet(ClientKind client);

    const CRegistryKey& m_key;
    std::array<Mailbox, kSyncedClients.size()> m_mailboxes{};
    Platform::CEvent m_changeEvent;
    Platform::CEvent m_stopEvent;
    std::thread m_thread;
};

} // namespace OrvaneSettings
