#include "clients/controllers/voice.h"

#include "clients/readings.h"

namespace OrvaneClients {
namespace {

/// A threshold that no signal falls below.
constexpr float kOpenGateDb = -96;

/// How much of the slope the compressor takes away at its highest level.
constexpr float kCompressionDepth = 0.67f;

/// What the noise reduction makes up for at its highest level.
constexpr float kMakeUpDb = 6;

/// The run that starts at `first` and is as long as the one from `captureFirst` to `captureLast`.
SettingRange RunLike(SettingId first, SettingId captureFirst, SettingId captureLast)
{
    return {first, OffsetSetting(first, captureLast - captureFirst)};
}

ControllerScope GateScope(const CXPEClient& client, const VoiceSettings& ids)
{
    return {.stages = {u"noiseGate_stage"},
            .watched = {client.Traits().masterState, RunLike(ids.gate, kOvSet_NoiseGateState, kOvSet_NoiseGateAttndB),
                        RunLike(ids.compressor, kOvSet_CaptureCompressorState, kOvSet_CaptureCompressorReferencedB)}};
}

ControllerScope ReductionScope(const CXPEClient& client, const VoiceSettings& ids,
                               std::vector<std::u16string_view> stages)
{
    stages.insert(stages.end(),
                  {u"fft_fwd_ambientNR_stage", u"ambientNR_stage", u"fft_rev_ambientNR_stage", u"volumeBoost_stage"});
    return {.stages = std::move(stages),
            .watched = {client.Traits().masterState, ids.AutoThreshold(),
                        RunLike(ids.reduction, kOvSet_AmbientNRState, kOvSet_AmbientNRDiffNoiseNotif)}};
}

} // namespace

CNoiseGateController::CNoiseGateController(CXPEClient& client, const VoiceSettings& ids)
    : AStageController(client, GateScope(client, ids)),
      m_ids(ids), m_units{&UnitOf(u"noiseGate_stage/noiseGateLeft"), &UnitOf(u"noiseGate_stage/noiseGateRight")}
{}

Result CNoiseGateController::Apply()
{
    SBP::Compressor::UserSettings block;
    auto& gate = block.noiseGate;
    auto& compressor = block.compressor;
    bool gateState = false;
    bool isAutomatic = false;
    bool compressorState = false;
    float offsetDb = 0;
    float level = 0;
    RETURN_IF_FAILED(m_settings.ReadRun(m_ids.gate, gateState, isAutomatic, offsetDb, gate.fThresholddB, gate.fAttack,
                                        gate.fRelease, gate.fAttndB));
    RETURN_IF_FAILED(m_settings.ReadRun(m_ids.compressor, compressorState, level, compressor.fAttack,
                                        compressor.fRelease, compressor.fThresholddB, compressor.fReferencedB));
    compressor.fRatio = compressorState ? 1 - level * kCompressionDepth : 1;

    m_block = block;
    m_offsetDb.reset();
    if (!IsProcessing() || !(gateState || compressorState))
        return Bypass(true);

    RETURN_IF_FAILED(Bypass(false));
    if (gateState && isAutomatic) {
        m_offsetDb = offsetDb;
        return UpdateNoiseThresholds(offsetDb);
    }
    const float thresholdDb = gateState ? gate.fThresholddB : kOpenGateDb;
    return WriteBlocks({thresholdDb, thresholdDb});
}

Result CNoiseGateController::OnDeferredSetting(SettingId id)
{
    // It goes by what `Apply` read: reading the switches here would swallow a change of them that is still to come.
    return id == kNoiseLevelsReported && m_offsetDb ? UpdateNoiseThresholds(*m_offsetDb) : Result::Ok;
}

Result CNoiseGateController::UpdateNoiseThresholds(float offsetDb)
{
    const SettingId threshold = OffsetSetting(m_ids.gate, kOvSet_NoiseGateThresholdDB - kOvSet_NoiseGateState);
    float leftDb = 0;
    float rightDb = 0;
    RETURN_IF_FAILED(m_settings.ReadRun(m_ids.noiseLevels, leftDb, rightDb));
    return WriteBlocks(
        {ClampToCatalogue(threshold, leftDb + offsetDb), ClampToCatalogue(threshold, rightDb + offsetDb)});
}

Result CNoiseGateController::WriteBlocks(std::array<float, 2> thresholdsDb)
{
    for (std::size_t side = 0; side < m_units.size(); ++side) {
        m_block.noiseGate.fThresholddB = thresholdsDb[side];
        RETURN_IF_FAILED(m_units[side]->WriteUserSettings(m_block));
    }
    return Result::Ok;
}

Result CNoiseGateController::Bypass(bool bypass)
{
    return FirstFailure({m_units[0]->Bypass(bypass), m_units[1]->Bypass(bypass)});
}

CAmbientNRController::CAmbientNRController(CXPEClient& client, const VoiceSettings& ids,
                                           std::vector<std::u16string_view> moreStages)
    : AStageController(client, ReductionScope(client, ids, std::move(moreStages))), m_ids(ids),
      m_left(UnitOf(u"ambientNR_stage/ambientNRLeft")), m_right(UnitOf(u"ambientNR_stage/ambientNRRight")),
      m_makeUp(Section(u"volumeBoost_stage/volumeBoost"))
{
    m_makeUp.GetUnit().DelayGainRises(kBlocksInFlight);
}

Result CAmbientNRController::Apply()
{
    SBP::AmbientNR::UserSettings block;
    bool state = false;
    bool isAutomatic = false;
    float statPeriodSec = 0;
    RETURN_IF_FAILED(m_settings.ReadRun(m_ids.reduction, state, block.fLevel, block.fNsyPowAvgTime, block.fSNRAvgTime,
                                        block.fFloor, block.fOverFactor, statPeriodSec, block.fNotifThreshold_dB));
    RETURN_IF_FAILED(m_settings.Read(m_ids.AutoThreshold(), isAutomatic));
    block.statPeriod = OrvaneXPE2::SBPPeriod::Seconds(statPeriodSec);

    // An endless time would freeze the noise estimate wherever it stood.
    const auto longestSec = Describe(kOvSet_AmbientNRNsyPowAvgTime).maximum.As<float>();
    block.fNsyPowAvgTime = std::min(block.fNsyPowAvgTime, longestSec);
    block.fSNRAvgTime = std::min(block.fSNRAvgTime, longestSec);

    // Switched off, it goes on measuring the noise for the gate.
    const bool isReducing = state && IsProcessing();
    if (!isReducing)
        block.fLevel = 0;
    else if (isAutomatic)
        block.fLevel = Describe(OffsetSetting(m_ids.reduction, kOvSet_AmbientNRLevel - kOvSet_AmbientNRState))
                           .defaultValue.As<float>();

    RETURN_IF_FAILED(m_makeUp.SetGain(DbToLinear(block.fLevel * kMakeUpDb)));

    Blocks blocks = {block, block};
    blocks[0].notifCallback = OnLeftNoiseLevel;
    blocks[1].notifCallback = OnRightNoiseLevel;
    if (const Result result = WriteBlocks(blocks); Failed(result))
        return FirstFailure({result, WriteAccepted(isReducing)}); // a refused value must not defeat the switch
    m_accepted = blocks;
    return Result::Ok;
}

Result CAmbientNRController::WriteBlocks(const Blocks& blocks)
{
    RETURN_IF_FAILED(m_left.WriteUserSettings(blocks[0]));
    return m_right.WriteUserSettings(blocks[1]);
}

Result CAmbientNRController::WriteAccepted(bool isReducing)
{
    Blocks blocks = m_accepted;
    if (!isReducing)
        blocks[0].fLevel = blocks[1].fLevel = 0;
    return WriteBlocks(blocks);
}

CForceMonoController::CForceMonoController(CXPEClient& client)
    : AStageController(client, {.stages = {u"first_stage", u"last_stage"},
                                .watched = {kOvSet_OrvaneCaptureState, kOvSet_ForceMonoMixState}})
{}

Result CForceMonoController::Apply()
{
    const Result read = m_settings.Read(kOvSet_ForceMonoMixState, m_state);
    const bool isMono = (m_state && IsProcessing()) || m_client.InputMask() == Common::kLayoutMono ||
                        m_client.OutputMask() == Common::kLayoutMono;
    return FirstFailure({read, Switch({{UnitOf(u"first_stage/forcemono_mix"), isMono},
                                       {UnitOf(u"last_stage/forcemono_mix"), isMono},
                                       {UnitOf(u"first_stage/passthrough_section"), !isMono},
                                       {UnitOf(u"last_stage/passthrough_section"), !isMono}})});
}

} // namespace OrvaneClients
