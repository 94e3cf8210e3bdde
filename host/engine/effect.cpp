/*
 * Drives one audio effect through its life: it obtains the object, initializes it for an endpoint,
 * negotiates formats, locks them and passes buffers through. `Create` or `Adopt` comes first, as
 * the other calls use the interfaces stored there, and `Process` is for the time between `Lock`
 * and `Unlock`. The destructor unlocks an effect that is still locked.
 */
#include "host/engine/effect.h"

namespace OrvaneHost {

CEffect::~CEffect()
{
    if (m_isLocked)
        Unlock();
}

HRESULT CEffect::Create(const CComponent& component, const GUID& classId)
{
    ComPtrT<IClassFactory> factory;
    ComPtrT<IUnknown> object;
    RETURN_IF_COM_FAILED(component.GetClassObject(classId, factory));
    RETURN_IF_COM_FAILED(factory->CreateInstance(nullptr, Platform::kInterfaceId<IUnknown>, object.ReceiveUntyped()));
    return Adopt(object, classId);
}

HRESULT CEffect::Adopt(const ComPtrT<IUnknown>& object, const GUID& classId)
{
    m_classId = classId;
    // Each query may come back null; the result tells whether all were found.
    // `IAudioSystemEffects` is only asked for, as proof that the object is a system effect, and
    // not kept.
    m_object = object.As<IAudioProcessingObject>();
    m_configuration = object.As<IAudioProcessingObjectConfiguration>();
    m_realTime = object.As<IAudioProcessingObjectRT>();
    return m_object && m_configuration && m_realTime && object.As<IAudioSystemEffects>() ? S_OK : E_NOINTERFACE;
}

HRESULT CEffect::Initialize(CEndpoint& endpoint)
{
    // This reference ends with the call, so an effect that needs the devices later must hold its
    // own.
    ComPtrT<CDeviceCollection> devices;
    RETURN_IF_COM_FAILED(Platform::CatchAtComBoundary([&] {
        devices = Platform::MakeComObject<CDeviceCollection>(endpoint);
        return S_OK;
    }));
    APOInitSystemEffects data{.cbSize = sizeof(data),
                              .clsid = m_classId,
                              .pAPOEndpointProperties = &endpoint.Properties(),
                              .pAPOSystemEffectsProperties = &endpoint.EffectProperties(),
                              .pDeviceCollection = devices.Get()};
    return m_object->Initialize(sizeof(data), reinterpret_cast<BYTE*>(&data));
}

HRESULT CEffect::Negotiate(const MediaType& input, const MediaType& output, MediaType& suggestion) const
{
    const HRESULT result = m_object->IsInputFormatSupported(output.Get(), input.Get(), suggestion.Receive());
    // Only S_FALSE comes with a format to try instead; with any other result the caller gets an
    // empty suggestion, whatever the effect left there.
    if (result != S_FALSE)
        suggestion.Reset();
    return result;
}

HRESULT CEffect::Lock(const MediaType& input, const MediaType& output, std::uint32_t maxFrames)
{
    // The buffers are the caller's, and are named with each period.
    APO_CONNECTION_DESCRIPTOR inputConnection{
        .Type = APO_CONNECTION_BUFFER_TYPE_EXTERNAL, .u32MaxFrameCount = maxFrames, .pFormat = input.Get()};
    APO_CONNECTION_DESCRIPTOR outputConnection = inputConnection;
    outputConnection.pFormat = output.Get();

    APO_CONNECTION_DESCRIPTOR* inputs[] = {&inputConnection};
    APO_CONNECTION_DESCRIPTOR* outputs[] = {&outputConnection};
    const HRESULT result = m_configuration->LockForProcess(1, inputs, 1, outputs);
    if (SUCCEEDED(result)) {
        m_isLocked = true;
        // `Process` divides by this to turn samples into frames: 960 samples of 2 channels are 480
        // frames.
        m_inputChannels = Describe(input).dwSamplesPerFrame;
    }
    return result;
}

HRESULT CEffect::Unlock()
{
    // Cleared before the call, so the destructor does not unlock again even if this fails.
    m_isLocked = false;
    return m_configuration->UnlockForProcess();
}

APO_CONNECTION_PROPERTY CEffect::Process(std::span<const float> input, std::span<float> output,
                                         APO_BUFFER_FLAGS inputFlags) const
{
    APO_CONNECTION_PROPERTY inputConnection{.pBuffer = reinterpret_cast<std::uintptr_t>(input.data()),
                                            .u32ValidFrameCount =
                                                static_cast<std::uint32_t>(input.size() / m_inputChannels),
                                            .u32BufferFlags = inputFlags};
    // Frame count and flags start at zero and are the effect's to fill in. The size of `output` is
    // not passed on, so it must have room for all the frames the effect writes.
    APO_CONNECTION_PROPERTY outputConnection{.pBuffer = reinterpret_cast<std::uintptr_t>(output.data())};

    APO_CONNECTION_PROPERTY* inputs[] = {&inputConnection};
    APO_CONNECTION_PROPERTY* outputs[] = {&outputConnection};
    m_realTime->APOProcess(1, inputs, 1, outputs);
    return outputConnection;
}

} // namespace OrvaneHost
