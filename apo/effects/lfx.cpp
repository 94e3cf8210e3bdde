/*
 * Sets up the local effect and picks a client for each stream. Initialize identifies the endpoint,
 * takes a first client and starts listening; PrepareStream then reads from the input format which
 * application is playing and may change the client before it opens the stream. On a capture
 * endpoint the client from Initialize stays, whatever the application.
 */
#include "apo/effects/lfx.h"

#include "apo/effects/application_identity.h"
#include "apo/identity.h"
#include "apo/registration/apo_registration.h"
#include "foundation/log.h"

#include <cstring>

namespace OrvaneAPO {
namespace {

using OrvaneSettings::ClientKind;

EClientType RenderClientFor(ApplicationKind kind)
{
    switch (kind) {
    case ApplicationKind::Communication:
        return EClientType::RenderCommunication;
    case ApplicationKind::System:
        return EClientType::RenderSystem;
    case ApplicationKind::AudioPro:
        return EClientType::RenderAudioPro;
    // `Ordinary` ends here, and so does any number that ApplicationKind does not name.
    default:
        return EClientType::Render;
    }
}

} // namespace

CXPEAPOLFX::CXPEAPOLFX() : AEffectObject(kLfxProperties, EffectScope::Local) {}

HRESULT CXPEAPOLFX::Initialize(std::uint32_t size, BYTE* data)
{
    // Null data with size 0 passes this test and gets E_INVALIDARG from the next one; only a real
    // pointer with size 0 gets E_POINTER.
    if (data && size == 0)
        return E_POINTER;
    APOInitSystemEffects init{};
    if (!data || size != sizeof(init))
        return E_INVALIDARG;
    std::memcpy(&init, data, size);
    if (!init.pDeviceCollection)
        return E_INVALIDARG;

    return Platform::CatchAtComBoundary([&] {
        RETURN_IF_COM_FAILED(IdentifyEndpoint(init, Platform::kDefaultProcessingMode));
        RETURN_IF_COM_FAILED(UseClient(Endpoint().IsCapture() ? EClientType::Capture : EClientType::Render));
        return StartListening();
    });
}

HRESULT CXPEAPOLFX::IsInputFormatSupported(IAudioMediaType* output, IAudioMediaType* requested,
                                           IAudioMediaType** supported)
{
    // Both pointers are checked before `*supported` is cleared, and it is cleared before any other
    // way out, so a refused query leaves null there.
    if (!requested || !supported)
        return E_POINTER;
    *supported = nullptr;
    if (!IsInitialised())
        return APOERR_FORMAT_NOT_SUPPORTED;

    return Platform::CatchAtComBoundary([&] {
        AudioFormat format{};
        // CheckFormats fills `format`, which becomes the suggestion when the check succeeds with
        // anything but S_OK.
        const HRESULT check = CheckFormats(*requested, output, format);
        return AnswerFormatQuery(check, *requested, format, *supported);
    });
}

HRESULT CXPEAPOLFX::PrepareStream(const Connections& connections, IAudioMediaType& input, IAudioMediaType& output)
{
    if (!IsInitialised())
        return APOERR_NOT_INITIALIZED;

    const ApplicationIdentity application = IdentifyApplication(*input.GetAudioFormat());
    ClientKind kind = ClientKind::Capture;
    if (!Endpoint().IsCapture()) {
        // The full render client is kept from lock to lock; any other is made anew for each.
        const EClientType type = RenderClientFor(application.kind);
        RETURN_IF_COM_FAILED(type == EClientType::Render ? UseClient(type) : NewClient(type));
        // System and AudioPro streams have clients of their own, yet open as ClientKind::Render;
        // only Communication has a kind to itself here.
        kind = application.kind == ApplicationKind::Communication ? ClientKind::Communication : ClientKind::Render;
    }
    return OpenStream(connections, input, output, kind, application.name);
}

GUID CXPEAPOLFX::EffectId() const
{
    return Endpoint().IsCapture() ? kCaptureEffectId : kRenderEffectId;
}

void CXPEAPOLFX::LogSettingsFailure(std::int32_t streamNumber, Result failure) const
{
    Log(LogLevel::Trace,
        u"CXPEAPOLFX::LockForProcessError in m_pOrvaneSettings->Create for id=%li IsCapture=%d (error: %i",
        streamNumber, Endpoint().IsCapture(), failure);
}

} // namespace OrvaneAPO
