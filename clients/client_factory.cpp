/*
 * Turns a client type into a new client and reports a lack of memory as a result. The assignment
 * happens only after construction has succeeded, and it destroys any client held before, which
 * releases that client's engine; the owner must therefore serialise this call like `Release`.
 */
#include "clients/client_factory.h"

#include "clients/capture_client.h"
#include "clients/communication_client.h"
#include "clients/global_client.h"
#include "clients/render_client.h"

namespace OrvaneClients {
namespace {

std::unique_ptr<CXPEClient> MakeClient(EClientType type)
{
    switch (type) {
    case EClientType::RenderSystem:
        return std::make_unique<CXPEClientRenderSystem>();
    case EClientType::RenderAudioPro:
        return std::make_unique<CXPEClientRenderAudioPro>();
    case EClientType::RenderCommunication:
        return std::make_unique<CXPEClientRenderCommunication>();
    case EClientType::RenderGlobal:
        return std::make_unique<CXPEClientRenderGlobal>();
    case EClientType::Capture:
        return std::make_unique<CXPEClientCapture>();
    default:
        // `Render` and any value outside the enumeration end here.
        return std::make_unique<CXPEClientRender>();
    }
}

} // namespace

Result CreateClient(EClientType type, std::unique_ptr<CXPEClient>& client)
{
    return CatchOutOfMemory("OrvaneClients::CreateClient", [&] { client = MakeClient(type); });
}

} // namespace OrvaneClients
