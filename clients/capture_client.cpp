/*
 * Supplies what sets a capture client apart from the shared client: a table of traits, a list of
 * controllers and its own device step. The base class keeps a reference to the traits, so they
 * must outlive every client.
 */
#include "clients/capture_client.h"

#include "clients/controllers/analysers.h"
#include "clients/controllers/dynamics.h"
#include "clients/controllers/gains.h"
#include "clients/controllers/voice.h"

namespace OrvaneClients {
namespace {

constexpr SettingRange kDeviceChoice[] = {kOvSet_OrvaneCaptureManualDeviceState, kOvSet_OrvaneCaptureManualDeviceId};

constexpr ClientTraits kTraits{
    .graph = EGraph::Capture,
    .kind = ClientKind::Capture,
    .batchWriteState = kOvSet_CaptureBatchWriteState,
    .masterState = kOvSet_OrvaneCaptureState,
    .manualDeviceState = kOvSet_OrvaneCaptureManualDeviceState,
    .manualDeviceId = kOvSet_OrvaneCaptureManualDeviceId,
    .deviceChoice = kDeviceChoice,
    .loadsAtFirstBuffer = true,
    .logsFormatFailures = false,
    .processContext = "CXPEClientCapture::Process",
    .loadFailedText = u"Cannot Load Capture Signal Processing settings",
    .updateFailedText = u"Cannot update Capture Signal Processing settings",
    .unmanagedFormat = u"CXPEClientCapture::UpdateSignalProcessingSettings() ERROR unmanaged settings %i "
                       u"LoadSignalProcessingSettings() !",
};

} // namespace

CXPEClientCapture::CXPEClientCapture() : CXPEClient(kTraits) {}

// Called while the engine already has its descriptor and block size, so a controller may use
// `Engine()` from its constructor on.
void CXPEClientCapture::CreateStageControllers()
{
    AddController<CVuMeterStageController>(*this, kOvSet_CaptureVUMeterState);
    AddController<CCaptureMBCompressorController>(*this);
    AddController<CVolumeSupportController>(*this, kOvSet_CaptureVolumeSupportDB, kOvSet_CaptureMute);
    AddController<CCaptureNoiseGateController>(*this);
    AddController<CForceMonoController>(*this);
    AddController<CCaptureAmbientNRController>(*this);
}

// The shared `UpdateDevice` still chooses and looks up a device, but here only its presence
// matters. Unlike the base version, this copies nothing and does not pass the id on to the
// settings source.
Result CXPEClientCapture::FollowDevice(const GUID& /*id*/, AOrvaneSettingsBaseDevice* device)
{
    // No capture setting belongs to a device.
    return device ? Result::Ok : Result::NotFound;
}

} // namespace OrvaneClients
