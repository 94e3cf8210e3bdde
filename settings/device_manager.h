// All the devices that have settings, loaded at once, and the choice among them for an audio endpoint.
#pragma once

#include "settings/device_settings.h"

#include <map>

namespace OrvaneSettings {

/// The devices that it gives are its own, and live as long as it does. Finding one costs no heap call.
class CDeviceManagerRegistry {
public:
    /// Loads the devices; entries that are not sound are left out.
    static Result CreateInstance(std::unique_ptr<CDeviceManagerRegistry>& manager);

    // Devices are counted through the form factors in ascending order.
    std::size_t GetCount() const;
    Result GetDevice(std::size_t index, AOrvaneSettingsBaseDevice*& device) const;

    Result FindDevice(const GUID& id, AOrvaneSettingsBaseDevice*& device) const;

    /// The device of that form factor with the longest HWID that `hardwareId` contains, in any case. A form factor
    /// without a key takes the headphones. A null `hardwareId` gives `Result::InvalidParameter`.
    Result FindDevice(FormFactor formFactor, const char16_t* hardwareId, AOrvaneSettingsBaseDevice*& device) const;

    /// Adds a device to the registry, or replaces its settings. Only a manager created afterwards knows a new one.
    Result ImportDeviceFromFile(const std::filesystem::path& path) const;

private:
    using Devices = std::vector<std::unique_ptr<AOrvaneSettingsBaseDevice>>;

    Result Load();
    Result LoadFormFactor(std::u16string_view keyName, FormFactor formFactor);

    template <class Predicate>
    AOrvaneSettingsBaseDevice* FindFirst(Predicate predicate) const;

    CRegistryKey m_devicesKey;
    std::map<FormFactor, Devices> m_devices;
};

} // namespace OrvaneSettings
