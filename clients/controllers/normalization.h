// The gain that leaves room for a downmix, and that takes back some of what bass boost and clarity add.
#pragma once

#include "clients/controllers/enhancers.h"

namespace OrvaneClients {

class CNormalizationController : public AStageController {
protected:
    CNormalizationController(CXPEClient& client, std::vector<SettingRange> watched,
                             std::vector<SettingRange> fromDevice);

    /// Sets the gain of the stream's layout times `factor`.
    Result SetGain(float factor);

private:
    CSectionUnit& m_unit;
};

class CCommunicationNormalizationController final : public CNormalizationController {
public:
    explicit CCommunicationNormalizationController(CXPEClient& client) : CNormalizationController(client, {}, {}) {}
    Result Apply() override { return SetGain(1); }
};

class CNormalizationStageController final : public CNormalizationController {
public:
    /// Either is null in a client without that effect.
    CNormalizationStageController(CXPEClient& client, const BoostSettings* bassBoost, const BoostSettings* clarity);

    Result Apply() override;
    Result CopySettingsFrom(AOrvaneSettingsBase& device) override;

private:
    Result Deboost(const BoostSettings* boost, SettingId deboostFactor, float& gain);

    const BoostSettings* m_bassBoost;
    const BoostSettings* m_clarity;
};

} // namespace OrvaneClients
