// The controllers that clean up a voice, from a microphone or from a chat: noise reduction, noise gate and mono mix.
#pragma once

#include "clients/controllers/stage_controller.h"
#include "engine/processors/dynamics/compressor.h"
#include "engine/processors/voice/ambient_nr.h"

#include <optional>

namespace OrvaneClients {

/// Deferred when the noise reduction has written a noise level.
inline constexpr SettingId kNoiseLevelsReported{0};

/// The first ids of four runs of settings, which come in the same order for capture and for communication.
struct VoiceSettings {
    SettingId gate;
    SettingId compressor;
    SettingId reduction;
    SettingId noiseLevels; ///< left, then right

    SettingId AutoThreshold() const
    {
        return OffsetSetting(gate, kOvSet_NoiseGateAutoThreshold - kOvSet_NoiseGateState);
    }
};

inline constexpr VoiceSettings kCaptureVoice{kOvSet_NoiseGateState, kOvSet_CaptureCompressorState,
                                             kOvSet_AmbientNRState, kOvSet_CaptureNoiseLevelFL};
inline constexpr VoiceSettings kCommunicationVoice{
    kOvSet_CommunicationNoiseGateState, kOvSet_CommunicationCompressorState, kOvSet_CommunicationAmbientNRState,
    kOvSet_CommunicationNoiseLevelFL};

/// A unit for each front channel, which is both gate and compressor.
class CNoiseGateController : public AStageController {
public:
    Result SetNeutral() override { return Bypass(true); }
    Result Apply() override;
    Result OnDeferredSetting(SettingId id) override;

protected:
    CNoiseGateController(CXPEClient& client, const VoiceSettings& ids);

private:
    Result Bypass(bool bypass);
    Result UpdateNoiseThresholds(float offsetDb);
    Result WriteBlocks(std::array<float, 2> thresholdsDb);

    const VoiceSettings& m_ids;
    std::array<CSectionUnit*, 2> m_units;
    SBP::Compressor::UserSettings m_block;
    std::optional<float> m_offsetDb; ///< from the noise level, while the thresholds follow it
};

class CCaptureNoiseGateController final : public CNoiseGateController {
public:
    explicit CCaptureNoiseGateController(CXPEClient& client) : CNoiseGateController(client, kCaptureVoice) {}
};

class CCommunicationNoiseGateController final : public CNoiseGateController {
public:
    explicit CCommunicationNoiseGateController(CXPEClient& client) : CNoiseGateController(client, kCommunicationVoice)
    {}
};

/// A unit for each front channel, and the gain that makes up for them.
class CAmbientNRController : public AStageController {
public:
    Result SetNeutral() override { return WriteAccepted(false); }
    Result Apply() override;

protected:
    CAmbientNRController(CXPEClient& client, const VoiceSettings& ids, std::vector<std::u16string_view> moreStages);

private:
    using Blocks = std::array<SBP::AmbientNR::UserSettings, 2>;

    Result WriteBlocks(const Blocks& blocks);
    Result WriteAccepted(bool isReducing);

    const VoiceSettings& m_ids;
    CSectionUnit& m_left;
    CSectionUnit& m_right;
    CStageSection& m_makeUp;
    Blocks m_accepted{}; ///< left and right; the processor's defaults until it has taken a block
};

class CCaptureAmbientNRController final : public CAmbientNRController {
public:
    explicit CCaptureAmbientNRController(CXPEClient& client) : CAmbientNRController(client, kCaptureVoice, {}) {}
};

class CCommunicationAmbientNRController final : public CAmbientNRController {
public:
    explicit CCommunicationAmbientNRController(CXPEClient& client)
        : CAmbientNRController(client, kCommunicationVoice, {u"compensation_delay_stage"})
    {}
};

class CForceMonoController final : public AStageController {
public:
    explicit CForceMonoController(CXPEClient& client);
    Result Apply() override;

private:
    bool m_state = false; ///< as last read
};

} // namespace OrvaneClients
