// The companion application's share of the host: it keeps the stores and changes running streams, all through the
// registry. docs/registry-protocol.md tells the same in prose.
#pragma once

#include "host/companion/stream_key.h"
#include "settings/application.h"
#include "settings/device_manager.h"
#include "settings/profile_settings.h"

#include <list>

namespace OrvaneHost {

class CCompanion {
public:
    /// For the streams of one application on one endpoint. The application is registered with the default profile.
    Outcome Open(std::u16string_view application, OrvaneSettings::FormFactor formFactor,
                 const std::u16string& hardwareId);

    Outcome ImportProfile(std::string_view fileName);

    /// Writes each setting to the store that supplies it, and to the running streams, to be announced there.
    Outcome Set(std::span<const Assignment> assignments);

    /// The value of the first stream that holds one; failing that, of the store.
    Outcome Get(SettingId id, Value& value);

    /// Finds the stream that has been opened since the last call; null if there is none.
    Outcome FindNewStream(CStreamKey*& stream);

private:
    using Io = OrvaneSettings::COrvaneSettingsIOBaseRegistry;

    Result OpenStores(std::u16string_view application);
    Result SetOne(const Assignment& assignment);
    OrvaneSettings::AOrvaneSettingsBase& StoreOf(SettingId id);
    OrvaneSettings::AOrvaneSettingsBase& PlaybackDevice();

    Platform::CRegistryKey m_globalKey;
    Platform::CRegistryKey m_applicationKey;
    Platform::CRegistryKey m_streamsKey;
    Io m_global{m_globalKey};
    Io m_application{m_applicationKey};
    OrvaneSettings::COrvaneSettingsProfileRegistry m_profile;
    std::unique_ptr<OrvaneSettings::CDeviceManagerRegistry> m_devices;
    OrvaneSettings::AOrvaneSettingsBaseDevice* m_endpointDevice = nullptr;
    std::list<CStreamKey> m_streams;
};

} // namespace OrvaneHost
