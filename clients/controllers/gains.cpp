/*
 * Converts gain settings from decibels to linear factors and sets them on the units of the graph.
 * The device gains share one base class, which can be tied to the global client's correction and
 * then applies its gain only while that is active. The channel gains, the volume and the volume
 * boost depend on IsProcessing instead, and choose between gain and bypass through
 * SetGainOrBypass. A gain that cannot be read ends Apply before any unit is changed.
 */
#include "clients/controllers/gains.h"

#include "clients/global_client.h"

namespace OrvaneClients {
namespace {

/// In the order of the units.
constexpr std::array kSpeakerGains{kOvSet_GainDBFrontLeft, kOvSet_GainDBFrontRight, kOvSet_GainDBCenter,
                                   kOvSet_GainDBSubwoofer, kOvSet_GainDBRearLeft,   kOvSet_GainDBRearRight,
                                   kOvSet_GainDBSideLeft,  kOvSet_GainDBSideRight};

ControllerScope DeviceGainScope(std::u16string_view section, SettingId gainDb, bool followsCorrection)
{
    // The stage is the part of the path before the slash: "outputGain_stage/gain" gives
    // "outputGain_stage". A path without a slash would be taken whole, since substr cuts the
    // length npos to what is there.
    ControllerScope scope{
        .stages = {section.substr(0, section.find(u'/'))}, .watched = {gainDb}, .fromDevice = {gainDb}};
    // These are watched as well because a change of the correction must apply the gain anew,
    // although the gain setting itself is the same.
    if (followsCorrection)
        scope.watched.insert(scope.watched.end(), {kOvSet_OrvaneRenderState, kOvSet_CorrectionState,
                                                   kOvSet_CorrectionStateDependsOnRenderState});
    return scope;
}

} // namespace

ADeviceGainController::ADeviceGainController(CXPEClient& client, std::u16string_view section, SettingId gainDb,
                                             const CXPEClientRenderGlobal* correction)
    : AStageController(client, DeviceGainScope(section, gainDb, correction != nullptr)), m_section(Section(section)),
      m_gainDb(gainDb), m_correction(correction)
{}

Result ADeviceGainController::Apply()
{
    float gainDb = 0;
    RETURN_IF_FAILED(m_settings.Read(m_gainDb, gainDb));
    // Without a correction to follow, the gain always holds. With an inactive one the section gets
    // the factor 1, which is 0 dB, so the setting keeps its value but has no effect.
    return m_section.SetGain(!m_correction || m_correction->IsCorrectionActive() ? DbToLinear(gainDb) : 1);
}

CSourceGainStageController::CSourceGainStageController(CXPEClient& client, SettingId gainDb)
    : ADeviceGainController(client, u"source_gain_stage/source_gain_section", gainDb)
{}

COutputGainStageController::COutputGainStageController(CXPEClient& client, SettingId gainDb)
    : ADeviceGainController(client, u"output_gain_stage/output_gain_section", gainDb)
{
    m_section.GetUnit().DelayGainRises(kBlocksInFlight);
}

CInputGainController::CInputGainController(CXPEClientRenderGlobal& client)
    : ADeviceGainController(client, u"input_gain_stage/input_gain_section", kOvSet_MasterInputGainDB, &client)
{}

COutputGainController::COutputGainController(CXPEClientRenderGlobal& client)
    : ADeviceGainController(client, u"outputGain_stage/gain", kOvSet_MasterOutputGainDB, &client)
{
    // The longest optimisation filter spans eight blocks.
    m_section.GetUnit().DelayGainRises(kBlocksInFlight + 8);
}

CChannelGainController::CChannelGainController(CXPEClient& client)
    : AStageController(client,
                       {.stages = {u"gain_stage"},
                        .watched = {kOvSet_OrvaneRenderState, {kOvSet_GainDBFrontLeft, kOvSet_GainDBRearRight}}}),
      m_section(Section(u"gain_stage/gain_section"))
{}

Result CChannelGainController::Apply()
{
    std::array<float, kSpeakerGains.size()> gainsDb{};
    // Reads the whole set before the first unit is touched, so that one unreadable gain cannot
    // leave some speakers changed and others not.
    for (std::size_t speaker = 0; speaker < gainsDb.size(); ++speaker)
        RETURN_IF_FAILED(m_settings.Read(kSpeakerGains[speaker], gainsDb[speaker]));
    // The index serves both the list of settings and the units, so the order of kSpeakerGains
    // decides which speaker a gain reaches.
    for (std::size_t speaker = 0; speaker < gainsDb.size(); ++speaker)
        RETURN_IF_FAILED(SetGainOrBypass(m_section.GetUnit(speaker), IsProcessing(), DbToLinear(gainsDb[speaker])));
    return Result::Ok;
}

// The volume and mute ids are parameters, and the master state comes from the client's traits, so
// the class is not bound to one kind of stream.
CVolumeSupportController::CVolumeSupportController(CXPEClient& client, SettingId volumeDb, SettingId mute)
    : AStageController(client,
                       {.stages = {u"volumeSupport_stage"}, .watched = {client.Traits().masterState, volumeDb, mute}}),
      m_unit(UnitOf(u"volumeSupport_stage/volumeSupport")), m_volumeDb(volumeDb), m_mute(mute)
{
    m_unit.DelayGainRises(kBlocksInFlight);
}

Result CVolumeSupportController::Apply()
{
    float volumeDb = 0;
    bool isMuted = false;
    // Both values are needed: if either cannot be read, the unit stays as it was, even when the
    // other has changed.
    RETURN_IF_FAILED(m_settings.Read(m_volumeDb, volumeDb));
    RETURN_IF_FAILED(m_settings.Read(m_mute, isMuted));

    // The bottom of the slider is silence.
    const bool isSilent = isMuted || volumeDb == Describe(m_volumeDb).minimum.As<float>();
    // Silence is a factor of exactly 0, which no finite number of decibels would give. Only the
    // exact minimum of the setting's range counts; a volume just above it is converted as usual.
    return SetGainOrBypass(m_unit, IsProcessing(), isSilent ? 0 : DbToLinear(volumeDb));
}

CVolumeBoostController::CVolumeBoostController(CXPEClient& client)
    : AStageController(client,
                       {.stages = {u"volumeBoost_stage"},
                        .watched = {kOvSet_OrvaneRenderState, kOvSet_VolumeBoostState, kOvSet_VolumeBoostGainDB}}),
      m_unit(UnitOf(u"volumeBoost_stage/volumeBoost"))
{}

Result CVolumeBoostController::Apply()
{
    bool state = false;
    float gainDb = 0;
    // An unreadable state counts as off, so the boost is not applied. An unreadable gain, in
    // contrast, returns early and leaves the unit alone.
    Ignore(m_settings.Read(kOvSet_VolumeBoostState, state));
    RETURN_IF_FAILED(m_settings.Read(kOvSet_VolumeBoostGainDB, gainDb));
    return SetGainOrBypass(m_unit, IsProcessing() && state, DbToLinear(gainDb));
}

} // namespace OrvaneClients
