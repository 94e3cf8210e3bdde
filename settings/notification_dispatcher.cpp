/*
 * Turns events into registry keys that subscribed listeners can find. The public methods only
 * choose an event name and pack its data; `CreateEventKeys` then walks the client keys and adds
 * one occurrence key under each subscription to that event. `Open` has to succeed first, since the
 * walk starts from the key that it opens.
 */
#include "settings/notification_dispatcher.h"

#include "platform/clock.h"

namespace OrvaneSettings {

// An empty optional writes no value, so a global setting's event carries a number and no GUID.
// Callers fill the members by position, so their order matters.
struct CNotificationDispatcherRegistry::EventData {
    std::optional<GUID> id;
    std::optional<std::int32_t> number;
    std::u16string_view idName = u"ID";
    std::u16string_view numberName = u"Setting";
};

void CNotificationDispatcherRegistry::ApplicationAdded(const GUID& application) const
{
    CreateEventKeys(u"ApplicationAdded", {application});
}

void CNotificationDispatcherRegistry::ApplicationRemoved(const GUID& application) const
{
    CreateEventKeys(u"ApplicationRemoved", {application});
}

void CNotificationDispatcherRegistry::ApplicationChanged(const GUID& application) const
{
    CreateEventKeys(u"ApplicationChanged", {application});
}

void CNotificationDispatcherRegistry::ApplicationSettingChanged(const GUID& application, SettingId setting) const
{
    CreateEventKeys(u"ApplicationSettingChanged", {application, setting});
}

void CNotificationDispatcherRegistry::ProfileAdded(const GUID& profile) const
{
    CreateEventKeys(u"ProfileAdded", {profile});
}

void CNotificationDispatcherRegistry::ProfileRemoved(const GUID& profile) const
{
    CreateEventKeys(u"ProfileRemoved", {profile});
}

void CNotificationDispatcherRegistry::ProfileChanged(const GUID& profile) const
{
    CreateEventKeys(u"ProfileChanged", {profile});
}

void CNotificationDispatcherRegistry::ProfileSettingChanged(const GUID& profile, SettingId setting) const
{
    CreateEventKeys(u"ProfileSettingChanged", {profile, setting});
}

void CNotificationDispatcherRegistry::GlobalSettingChanged(SettingId setting) const
{
    CreateEventKeys(u"GlobalSettingChanged", {.number = setting});
}

void CNotificationDispatcherRegistry::StreamAdded(const GUID& application, std::int32_t stream) const
{
    // Stream events name their values "AppId" and "StreamId" in place of the default "ID" and
    // "Setting".
    CreateEventKeys(u"StreamAdded", {application, stream, kAppIdValue, u"StreamId"});
}

void CNotificationDispatcherRegistry::StreamRemoved(const GUID& application, std::int32_t stream) const
{
    CreateEventKeys(u"StreamRemoved", {application, stream, kAppIdValue, u"StreamId"});
}

void CNotificationDispatcherRegistry::DeviceSettingChanged(const GUID& device, SettingId setting) const
{
    CreateEventKeys(u"DeviceSettingChanged", {device, setting});
}

// One listener at a time, and without the heap: events are also raised by the audio thread and during clean-up.
void CNotificationDispatcherRegistry::CreateEventKeys(std::u16string_view event, const EventData& data) const
{
    Platform::KeyInfo clients;
    // Read once, before the loop, so that one event has the same occurrence name under every
    // listener.
    const std::optional<std::int64_t> counter = Platform::PerformanceCounter();
    if (!counter || m_clientsKey.QueryInfo(clients) != Platform::kErrorSuccess) {
        Ignore(ReportError("OrvaneSettings::CNotificationDispatcherRegistry::CreateEventKeys", Result::CannotOpen));
        return;
    }

    const CRegistryName occurrenceName(u"%lld", *counter);
    for (std::uint32_t index = 0; index < clients.subKeyCount; ++index) {
        std::array<char16_t, Platform::kKeyNameBufferSize> clientName;
        CRegistryKey client;
        CRegistryKey subscription;
        CRegistryKey occurrence;
        // A client without a key for this event is passed over, as is one where any step fails,
        // and the loop goes on to the others. Only the occurrence is created here; the
        // subscription must already exist.
        if (Failed(Registry::GetSubKeyName(m_clientsKey, index, clientName)) ||
            Failed(Registry::OpenSubKey(m_clientsKey, clientName.data(), client)) ||
            Failed(Registry::OpenSubKey(client, event, subscription)) ||
            Failed(Registry::CreateSubKey(subscription, occurrenceName, true, occurrence)))
            continue;
        // A value that cannot be written leaves the occurrence in place, so the listener can still
        // see that the event happened.
        if (data.id)
            Ignore(Registry::SetGuidValue(occurrence, data.idName, *data.id));
        // The cast keeps the bit pattern: stream -1 is passed on as 0xFFFFFFFF.
        if (data.number)
            Ignore(Registry::SetDwValue(occurrence, data.numberName, static_cast<std::uint32_t>(*data.number)));
    }
}

} // namespace OrvaneSettings
