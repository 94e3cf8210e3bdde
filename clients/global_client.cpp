#include "clients/global_client.h"

#include "clients/controllers/dynamics.h"
#include "clients/controllers/equalizers.h"
#include "clients/controllers/gains.h"
#include "clients/controllers/optimization.h"
#include "settings/device_settings.h"

namespace OrvaneClients {
namespace {

constexpr SettingRange kDeviceChoice[] = {kOvSet_OrvaneRenderManualDeviceState, kOvSet_OrvaneRenderManualDeviceId};

/// What only the clients of single streams handle.
constexpr SettingRange kIgnored[] = {
    kOvSet_StreamLimiterState,
    {kOvSet_CompressorState, kOvSet_BassBoostGainFactor},
    {kOvSet_BassBoostType, kOvSet_StreamOutputGainDB},
    {kOvSet_GainDBFrontLeft, kOvSet_ClarityHighFreqHz},
    {kOvSet_VolumeBoostState, kOvSet_RenderMute},
    {kOvSet_EQState, kOvSet_EQ16kHzGainDB},
    {kOvSet_SpkVirtualSurroundState, kOvSet_ChannelPositionSideRight71},
    kOvSet_SourceAudioMaskMode,
    kOvSet_VUMeterState,
    {kOvSet_SonicMapperState, kOvSet_SonicMapperBloc4discrLvl},
    kOvSet_DolbyPluginState,
};

constexpr ClientTraits kTraits{
    .graph = EGraph::RenderGlobal,
    .deviceChoice = kDeviceChoice,
    .ignored = kIgnored,
    .processContext = "CXPEClientRenderGlobal::Process",
    .unmanagedFormat = u"CXPEClientRenderGlobal::HandleSettingModification() ERROR unmanaged settings %i !",
};

} // namespace

CXPEClientRenderGlobal::CXPEClientRenderGlobal() : CXPEClient(kTraits) {}

void CXPEClientRenderGlobal::CreateStageControllers()
{
    AddController<CInputGainController>(*this);
    AddController<COutputGainController>(*this);
    AddController<CCorrectionEqController>(*this);
    AddController<COptimizationFirController>(*this);
    AddController<CLimiterController>(*this, kOvSet_MasterLimiterState);
}

Result CXPEClientRenderGlobal::LoadClientSettings()
{
    Ignore(ReadProcessingState());
    Ignore(UpdateDevice());
    Ignore(ReadBatchWriteState());
    return Result::Ok;
}

Result CXPEClientRenderGlobal::ReadProcessingState()
{
    const Result result = CXPEClient::ReadProcessingState();
    UpdateCorrectionState();
    return result;
}

bool CXPEClientRenderGlobal::HandleClientSetting(SettingId id)
{
    if (id != kOvSet_CorrectionState && id != kOvSet_CorrectionStateDependsOnRenderState)
        return CXPEClient::HandleClientSetting(id);
    UpdateCorrectionState();
    return true;
}

Result CXPEClientRenderGlobal::FollowDevice(const GUID& id, AOrvaneSettingsBaseDevice* device)
{
    if (device) {
        if (!Failed(Settings().CopyFrom(*device, kOvSet_CorrectionState)))
            Ignore(Settings().CopyFrom(*device, kOvSet_CorrectionStateDependsOnRenderState));
        UpdateCorrectionState();
    }
    return CXPEClient::FollowDevice(id, device);
}

void CXPEClientRenderGlobal::UpdateCorrectionState()
{
    bool state = false;
    bool followsRenderState = false;
    if (!Failed(Settings().ReadRun(kOvSet_CorrectionState, state, followsRenderState)))
        m_isCorrectionActive = followsRenderState ? IsProcessingEnabled() : state;
}

} // namespace OrvaneClients
