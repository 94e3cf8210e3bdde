// The settings of a kind of audio device, or of particular hardware: "Devices\<form factor>\<GUID>".
#pragma once

#include "settings/form_factor.h"
#include "settings/registry/registry_settings.h"

namespace OrvaneSettings {

/// Room for the longest hardware id that a device can have, and its terminator.
using HardwareIdText = std::array<char16_t, 261>;

class AOrvaneSettingsBaseDevice : public AStoreSettings {
public:
    Result GetDeviceGUID(GUID& id) const override { return GetId(id); }
    virtual Result GetFormFactor(FormFactor& formFactor) const = 0;

    /// What an endpoint's hardware id must contain for the device to apply; empty for the default of a form factor.
    virtual Result GetHWID(std::span<char16_t> hardwareId) const = 0;

    virtual Result ExportDevice(const std::filesystem::path& path) const = 0;

protected:
    AOrvaneSettingsBaseDevice() : AStoreSettings(SettingSource::Device) {}
};

class COrvaneSettingsDeviceRegistry final : public AOrvaneSettingsBaseDevice {
public:
    static Result CreateInstance(FormFactor formFactor, const GUID& id,
                                 std::unique_ptr<AOrvaneSettingsBaseDevice>& device);

    Result GetFormFactor(FormFactor& formFactor) const override;
    Result GetHWID(std::span<char16_t> hardwareId) const override;
    Result ExportDevice(const std::filesystem::path& path) const override;

private:
    const char* ClassName() const override { return "COrvaneSettingsDeviceRegistry"; }

    FormFactor m_formFactor = FormFactor::Others;
};

} // namespace OrvaneSettings
