// The controllers of the limiter and of the multiband compressor.
#pragma once

#include "clients/controllers/stage_controller.h"
#include "engine/processors/dynamics/mb_compressor.h"

namespace OrvaneClients {

class CLimiterController final : public AStageController {
public:
    CLimiterController(CXPEClient& client, SettingId state);
    Result Apply() override;

private:
    OrvaneXPE2::CXPEStage& m_stage;
    SettingId m_state;
};

/// For playback and for capture, whose settings come in the same order, from `state` on.
class CMBCompressorController : public AStageController {
public:
    Result SetNeutral() override { return m_unit.Bypass(true); }
    Result Apply() override;

protected:
    CMBCompressorController(CXPEClient& client, SettingId state);

private:
    /// The id of this compressor's counterpart to a setting of the playback one.
    SettingId Own(SettingId playback) const { return OffsetSetting(m_state, playback - kOvSet_CompressorState); }

    Result Configure();

    CSectionUnit& m_unit;
    SettingId m_state;
};

class CRenderCompressorController final : public CMBCompressorController {
public:
    explicit CRenderCompressorController(CXPEClient& client) : CMBCompressorController(client, kOvSet_CompressorState)
    {}
};

class CCaptureMBCompressorController final : public CMBCompressorController {
public:
    explicit CCaptureMBCompressorController(CXPEClient& client) : CMBCompressorController(client, kOvSet_CapMBCompState)
    {}
};

} // namespace OrvaneClients
