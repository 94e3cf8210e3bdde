/*
 * Describes this client to its base class through one constant set of traits, and chooses the
 * controllers for the stages of its graph. The base gets the traits at construction, and the
 * controllers are made later, in the override of CreateStageControllers. A controller that asks
 * the client for Traits().masterState, as the level meter's does, therefore finds the
 * communications state there.
 */
#include "clients/communication_client.h"

#include "clients/controllers/analysers.h"
#include "clients/controllers/dynamics.h"
#include "clients/controllers/equalizers.h"
#include "clients/controllers/gains.h"
#include "clients/controllers/layout.h"
#include "clients/controllers/normalization.h"
#include "clients/controllers/voice.h"

namespace OrvaneClients {
namespace {

constexpr ClientTraits kTraits{
    .graph = EGraph::RenderCommunication,
    .kind = ClientKind::Communication,
    .masterState = kOvSet_OrvaneRenderCommunicationsState,
    .bindsSideAsBack = true,
    .processContext = "CXPEClientRenderCommunication::Process",
    .unmanagedFormat = u"CXPEClientRenderCommunication::HandleSettingModification() ERROR unmanaged settings %i !",
};

} // namespace

CXPEClientRenderCommunication::CXPEClientRenderCommunication() : CXPEClient(kTraits) {}

void CXPEClientRenderCommunication::CreateStageControllers()
{
    // Controllers that serve several kinds of stream are told here which setting is this stream's,
    // while those made without an id name their settings themselves.
    AddController<CSourceGainStageController>(*this, kOvSet_CommunicationStreamInputGainDB);
    AddController<CCommunicationNormalizationController>(*this);
    AddController<COutputGainStageController>(*this, kOvSet_CommunicationStreamOutputGainDB);
    AddController<CLimiterController>(*this, kOvSet_StreamLimiterState);
    AddController<CDownmixController>(*this);
    AddController<CCommunicationAmbientNRController>(*this);
    AddController<CCommunicationNoiseGateController>(*this);
    AddController<CCommunicationFilterController>(*this);
    AddController<CVuMeterStageController>(*this, kOvSet_VUMeterState);
}

} // namespace OrvaneClients
