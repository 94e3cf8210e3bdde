/*
 * Sets up the global effect for an endpoint and opens its streams. Initialize checks the caller's
 * data, identifies the endpoint, takes the RenderGlobal client and only then starts listening;
 * PrepareStream later opens the stream under the fixed name "System".
 */
#include "apo/effects/gfx.h"

#include "apo/identity.h"
#include "apo/registration/apo_registration.h"
#include "foundation/log.h"

#include <cstring>

namespace OrvaneAPO {

using Platform::kDefaultProcessingMode;

CXPEAPOGFX::CXPEAPOGFX() : AEffectObject(kGfxProperties, EffectScope::Global) {}

HRESULT CXPEAPOGFX::Initialize(std::uint32_t size, BYTE* data)
{
    // The caller may pass the whole structure or just its `common` part. After the shorter copy
    // the mode set here still stands, so the check of the mode below accepts it.
    APOInitSystemEffects2 init{.AudioProcessingMode = kDefaultProcessingMode};
    if (!data || (size != sizeof(init) && size != sizeof(init.common)))
        return E_INVALIDARG;
    std::memcpy(&init, data, size);
    if (size == sizeof(init) && !init.common.pDeviceCollection)
        return E_INVALIDARG;
    if (init.AudioProcessingMode != kDefaultProcessingMode && init.AudioProcessingMode != Platform::kRawProcessingMode)
        return E_INVALIDARG;

    return Platform::CatchAtComBoundary([&] {
        RETURN_IF_COM_FAILED(IdentifyEndpoint(init.common, init.AudioProcessingMode));
        // Tested only once the endpoint is identified. S_FALSE is still a success code, and
        // listening is not started.
        if (Endpoint().IsCapture()) {
            DropClient();
            return S_FALSE;
        }
        RETURN_IF_COM_FAILED(UseClient(EClientType::RenderGlobal));
        return StartListening();
    });
}

HRESULT CXPEAPOGFX::PrepareStream(const Connections& connections, IAudioMediaType& input, IAudioMediaType& output)
{
    // The check is waived on a capture endpoint, where Initialize takes no client.
    if (!IsInitialised() && !Endpoint().IsCapture())
        return APOERR_NOT_INITIALIZED;
    return OpenStream(connections, input, output, OrvaneSettings::ClientKind::Render, u"System");
}

GUID CXPEAPOGFX::EffectId() const
{
    return kGlobalEffectId;
}

void CXPEAPOGFX::LogSettingsFailure(std::int32_t streamNumber, Result failure) const
{
    Log(LogLevel::Trace,
        u"CXPEAPOLFX::Initialize Error in m_pOrvaneSettings->Register for kOvSetD_Render id: %li (error: %i",
        streamNumber, failure);
}

} // namespace OrvaneAPO
