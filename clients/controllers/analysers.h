// The controllers of the level meter and of the sound radar.
#pragma once

#include "clients/controllers/stage_controller.h"
#include "engine/processors/analysers/sonic_mapper.h"

namespace OrvaneClients {

class CVuMeterStageController final : public AStageController {
public:
    CVuMeterStageController(CXPEClient& client, SettingId state);
    Result Apply() override;

private:
    CStageSection& m_section;
    SettingId m_state;
    bool m_isOn = false; ///< as last read
};

class CSonicMapperController final : public AStageController {
public:
    explicit CSonicMapperController(CXPEClient& client);

    Result SetNeutral() override { return m_gainUnit.Bypass(true); }
    Result Apply() override;

    /// Writes the bars of the blocs that are on into the settings.
    void PublishBars(SBP::SonicMapper::MapperResults results);

private:
    /// `config` comes in as the previous bloc's, whose levels stay where this one's cannot be read.
    void ReadBloc(std::size_t bloc, SBP::SonicMapper::MapperDomainConfig& config);
    void ClearBars(std::size_t bloc);
    Result UpdateGainFilter(bool isProcessing);

    CSectionUnit& m_mapperUnit;
    CSectionUnit& m_gainUnit;
    std::array<bool, kSonicMapperBlocs> m_blocStates{};
};

} // namespace OrvaneClients
