// The controllers of bass boost and of voice clarity.
#pragma once

#include "clients/controllers/stage_controller.h"

namespace OrvaneClients {

/// How much an effect lifts the level, as it was last read.
struct BoostSettings {
    bool state = false;
    float gainDb = 0;
    float gainFactor = 1; ///< the device's

    float Db() const { return gainFactor * gainDb; }
};

class CBassBoostController final : public AStageController {
public:
    explicit CBassBoostController(CXPEClient& client);

    Result SetNeutral() override;
    Result Apply() override;
    const BoostSettings& Boost() const { return m_boost; }

private:
    CSectionUnit& m_unit;
    BoostSettings m_boost;
};

class CClarityController final : public AStageController {
public:
    explicit CClarityController(CXPEClient& client);

    Result SetNeutral() override { return m_unit.Bypass(true); }
    Result Apply() override;
    Result CopySettingsFrom(AOrvaneSettingsBase& device) override;
    const BoostSettings& Boost() const { return m_voice; }

private:
    CSectionUnit& m_unit;
    BoostSettings m_voice;
};

} // namespace OrvaneClients
