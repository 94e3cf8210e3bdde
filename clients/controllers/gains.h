// The controllers that turn a setting in decibels into the gain of a node.
#pragma once

#include "clients/controllers/stage_controller.h"

namespace OrvaneClients {

class CXPEClientRenderGlobal;

/// One gain of the device's, on all channels of a stage.
class ADeviceGainController : public AStageController {
public:
    Result Apply() override;

protected:
    /// With `correction`, the gain counts only while that client corrects the device.
    ADeviceGainController(CXPEClient& client, std::u16string_view section, SettingId gainDb,
                          const CXPEClientRenderGlobal* correction = nullptr);

    CStageSection& m_section;

private:
    SettingId m_gainDb;
    const CXPEClientRenderGlobal* m_correction;
};

class CSourceGainStageController final : public ADeviceGainController {
public:
    CSourceGainStageController(CXPEClient& client, SettingId gainDb);
};

class COutputGainStageController final : public ADeviceGainController {
public:
    COutputGainStageController(CXPEClient& client, SettingId gainDb);
};

class CInputGainController final : public ADeviceGainController {
public:
    explicit CInputGainController(CXPEClientRenderGlobal& client);
};

class COutputGainController final : public ADeviceGainController {
public:
    explicit COutputGainController(CXPEClientRenderGlobal& client);
};

/// A gain for each speaker of 7.1.
class CChannelGainController final : public AStageController {
public:
    explicit CChannelGainController(CXPEClient& client);
    Result Apply() override;

private:
    CStageSection& m_section;
};

/// The application's own volume and mute.
class CVolumeSupportController final : public AStageController {
public:
    CVolumeSupportController(CXPEClient& client, SettingId volumeDb, SettingId mute);
    Result Apply() override;

private:
    CSectionUnit& m_unit;
    SettingId m_volumeDb;
    SettingId m_mute;
};

class CVolumeBoostController final : public AStageController {
public:
    explicit CVolumeBoostController(CXPEClient& client);
    Result Apply() override;

private:
    CSectionUnit& m_unit;
};

} // namespace OrvaneClients
