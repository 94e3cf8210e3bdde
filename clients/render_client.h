// The client of one application's playback stream, and its two reduced forms, which run the same graph without effects.
#pragma once

#include "clients/client.h"

#include <optional>

namespace OrvaneClients {

class CSonicMapperController;

class CXPEClientRender : public CXPEClient {
public:
    CXPEClientRender();

    /// The switch of virtual surround for the kind of device in use.
    SettingId VirtualSurroundSetting() const { return m_virtualSurroundSetting; }

    CSonicMapperController& SonicMapper() const { return *m_sonicMapper; }

    /// Installs the impulse-response base for virtual surround. A failure keeps the one that was there.
    Result Write3DDatabase(std::span<const std::byte> buffer);

    /// Installs the device's base unless it is there: virtual surround that is switched on in the same update as a
    /// change of base then returns with the new one, whichever of the two settings comes first.
    Result RefreshBase();

private:
    void CreateStageControllers() override;
    Result LoadClientSettings() override;
    Result FollowDevice(const GUID& id, AOrvaneSettingsBaseDevice* device) override;
    Result ReadProcessingState() override;

    virtual void UpdateBase(AOrvaneSettingsBase* device);
    Result InstallBaseOf(AOrvaneSettingsBase& device);
    bool HasBaseOf(AOrvaneSettingsBase& device) const;
    Result InstallEmbeddedBase(std::int32_t id);

    SettingId m_virtualSurroundSetting = kOvSet_HpVirtualSurroundState;
    CSonicMapperController* m_sonicMapper = nullptr;

    // What is installed, so that a device update inside an audio call need not unpack, parse and format it again.
    std::optional<std::int32_t> m_embeddedBase;
    std::vector<std::byte> m_deviceBase;
};

class AReducedRenderClient : public CXPEClientRender {
public:
    bool IsProcessingEnabled() const final { return false; }

protected:
    void AddMeterAndDownmix();

private:
    /// It never runs virtual surround.
    void UpdateBase(AOrvaneSettingsBase* /*device*/) final {}
};

class CXPEClientRenderSystem final : public AReducedRenderClient {
    void CreateStageControllers() override;
};

class CXPEClientRenderAudioPro final : public AReducedRenderClient {
    void CreateStageControllers() override { AddMeterAndDownmix(); }
};

} // namespace OrvaneClients
