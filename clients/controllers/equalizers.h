// The controllers of the graphic equaliser, and of the two parametric ones.
#pragma once

#include "clients/controllers/stage_controller.h"
#include "engine/processors/filters/equalizer.h"
#include "foundation/signal/biquad.h"

namespace OrvaneClients {

class CXPEClientRenderGlobal;
using SignalPrimitives::BiQuadParameters;

// For a BiQuad unit that takes parameters. Filters that it refuses, for instance because one lies beyond half the
// sample rate, leave it flat, whatever it had before.
Result WriteFilters(CSectionUnit& unit, std::vector<BiQuadParameters> filters);
Result SetFiltersNeutral(CSectionUnit& unit);

class CEqualizerController final : public AStageController {
public:
    explicit CEqualizerController(CXPEClient& client);

    Result SetNeutral() override { return m_unit.Bypass(true); }
    Result Apply() override;
    Result OnSettingModified(SettingId id) override;

private:
    void ReadBand(SettingId id);
    Result Configure();

    CSectionUnit& m_unit;
    SBP::Equalizer::UserSettings m_block{.uMinFreq = 31, .uMaxFreq = 16000};
};

class CCorrectionEqController final : public AStageController {
public:
    explicit CCorrectionEqController(CXPEClientRenderGlobal& client);

    Result SetNeutral() override { return SetFiltersNeutral(m_unit); }
    Result Apply() override;

private:
    const CXPEClientRenderGlobal& m_global;
    CSectionUnit& m_unit;
};

class CCommunicationFilterController final : public AStageController {
public:
    explicit CCommunicationFilterController(CXPEClient& client);

    Result SetNeutral() override { return SetFiltersNeutral(m_unit); }
    Result Apply() override;

private:
    CSectionUnit& m_unit;
};

} // namespace OrvaneClients
