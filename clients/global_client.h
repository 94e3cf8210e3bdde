// The client of an endpoint's mix, which corrects the device: master gains, equaliser, filters and limiter.
#pragma once

#include "clients/client.h"

namespace OrvaneClients {

class CXPEClientRenderGlobal final : public CXPEClient {
public:
    CXPEClientRenderGlobal();

    /// Whether the master gains, the equaliser and the filters may sound.
    bool IsCorrectionActive() const { return m_isCorrectionActive; }

private:
    void CreateStageControllers() override;
    Result LoadClientSettings() override;
    bool HandleClientSetting(SettingId id) override;
    Result FollowDevice(const GUID& id, AOrvaneSettingsBaseDevice* device) override;
    Result ReadProcessingState() override;

    void UpdateCorrectionState();

    bool m_isCorrectionActive = true;
};

} // namespace OrvaneClients
