/*
 * Turns the settings of bass boost into one peak filter, and those of voice clarity into a block
 * of two gains and two cutoffs. Both effects multiply the user's gain by the device's factor, and
 * run only while their own state is on and the client is processing. What was last read stays in a
 * BoostSettings member, which Boost() shows to others.
 */
#include "clients/controllers/enhancers.h"

#include "clients/controllers/equalizers.h"
#include "engine/processors/filters/clarity.h"

namespace OrvaneClients {

CBassBoostController::CBassBoostController(CXPEClient& client)
    : AStageController(client, {.stages = {u"bassboost_stage"},
                                .watched = {kOvSet_OrvaneRenderState,
                                            kOvSet_DolbyPluginState,
                                            {kOvSet_BassBoostState, kOvSet_BassBoostBandWidthOctave},
                                            {kOvSet_BassBoostType, kOvSet_VirtualBassBoostNormDB}},
                                .fromDevice = {{kOvSet_BassBoostGainFactor, kOvSet_BassBoostBandWidthOctave}}}),
      m_unit(UnitOf(u"bassboost_stage/bassboost_section"))
{}

Result CBassBoostController::SetNeutral()
{
    return SetFiltersNeutral(m_unit);
}

Result CBassBoostController::Apply()
{
    BiQuadParameters peak{.type = SignalPrimitives::BiQuadType::Peaking, .flags = 0};
    // The run stops at its first failure, so the state may already be new while the later values
    // are old. That is why isOn checks the result as well.
    const Result read = m_settings.ReadRun(kOvSet_BassBoostState, m_boost.state, m_boost.gainDb, m_boost.gainFactor,
                                           peak.frequency, peak.shape);
    const bool isOn = !Failed(read) && m_boost.state && IsProcessing();
    RETURN_IF_FAILED(m_unit.Bypass(!isOn));

    // The factor scales decibels, not amplitude: 6 dB with a factor of 0.5 gives a peak of 3 dB.
    peak.gain = m_boost.Db();
    return isOn ? WriteFilters(m_unit, {peak}) : read;
}

CClarityController::CClarityController(CXPEClient& client)
    : AStageController(client, {.stages = {u"clarity_stage"},
                                .watched = {kOvSet_OrvaneRenderState,
                                            kOvSet_DolbyPluginState,
                                            {kOvSet_ClarityState, kOvSet_ClarityHighFreqHz}},
                                .fromDevice = {kOvSet_ClarityHighFreqHz}}),
      m_unit(UnitOf(u"clarity_stage/clarity"))
{}

Result CClarityController::Apply()
{
    SBP::Clarity::UserSettings block;
    BoostSettings presence;
    // Unlike bass boost, a failed reading returns before the bypass is set, so the unit keeps
    // running, or resting, as before.
    RETURN_IF_FAILED(m_settings.ReadRun(kOvSet_ClarityState, m_voice.state, m_voice.gainDb, m_voice.gainFactor,
                                        presence.gainDb, presence.gainFactor, block.fLowCutoff, block.fHighCutoff));
    const bool isOn = m_voice.state && IsProcessing();
    RETURN_IF_FAILED(m_unit.Bypass(!isOn));

    block.fVoiceGain = m_voice.Db();
    block.fHighGain = presence.Db();
    return isOn ? m_unit.WriteUserSettings(block) : Result::Ok;
}

Result CClarityController::CopySettingsFrom(AOrvaneSettingsBase& device)
{
    // These three are copied in addition to what the base class takes over. One that fails neither
    // stops the others nor shows in the result, which is the base's.
    for (const SettingId id :
         {kOvSet_ClarityVoiceGainFactor, kOvSet_ClarityPresenceGainFactor, kOvSet_ClarityLowFreqHz})
        Ignore(m_settings.CopyFrom(device, id));
    return AStageController::CopySettingsFrom(device);
}

} // namespace OrvaneClients
