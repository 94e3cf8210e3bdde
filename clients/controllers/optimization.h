// The controller of the two FIR filters that correct a device's left and right channels.
#pragma once

#include "clients/controllers/stage_controller.h"

namespace OrvaneClients {

class CXPEClientRenderGlobal;

class COptimizationFirController final : public AStageController {
public:
    explicit COptimizationFirController(CXPEClientRenderGlobal& client);

    Result SetNeutral() override { return Bypass(true); }
    Result Apply() override;
    Result OnSettingModified(SettingId id) override;
    bool EndsUpdate(SettingId id) const override;
    Result CopySettingsFrom(AOrvaneSettingsBase& device) override;

private:
    Result LoadFilters();
    Result LoadFilter(SettingId id, std::u16string_view dataSet);
    Result SetBypass();
    Result Bypass(bool bypass);

    const CXPEClientRenderGlobal& m_global;
    CStageSection& m_section;
};

} // namespace OrvaneClients
