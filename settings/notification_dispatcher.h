// Tells listeners of events. A listener subscribes with a key "NotificationClients\<listener>\<event>", and finds
// there a volatile key for each occurrence, named by the performance counter and holding the event's data.
#pragma once

#include "settings/catalogue.h"
#include "settings/registry/key_layout.h"

namespace OrvaneSettings {

/// Failures are reported, and otherwise of no concern to whoever raises an event.
class CNotificationDispatcherRegistry {
public:
    Result Open() { return OpenSettingsKey(kNotificationClientsKey, m_clientsKey); }
    void Close() { m_clientsKey.Close(); }

    void ApplicationAdded(const GUID& application) const;
    void ApplicationRemoved(const GUID& application) const;
    void ApplicationChanged(const GUID& application) const;
    void ApplicationSettingChanged(const GUID& application, SettingId setting) const;
    void ProfileAdded(const GUID& profile) const;
    void ProfileRemoved(const GUID& profile) const;
    void ProfileChanged(const GUID& profile) const;
    void ProfileSettingChanged(const GUID& profile, SettingId setting) const;
    void GlobalSettingChanged(SettingId setting) const;
    void StreamAdded(const GUID& application, std::int32_t stream) const;
    void StreamRemoved(const GUID& application, std::int32_t stream) const;
    void DeviceSettingChanged(const GUID& device, SettingId setting) const;

private:
    struct EventData;
    void CreateEventKeys(std::u16string_view event, const EventData& data) const;

    CRegistryKey m_clientsKey;
};

} // namespace OrvaneSettings
