#include "apo/effects/base_object.h"

namespace OrvaneAPO {

HRESULT CBaseAudioProcessingObject::GetLatency(std::int64_t* hundredsOfNanoseconds)
{
    if (!hundredsOfNanoseconds)
        return E_POINTER;
    *hundredsOfNanoseconds = 0;
    return S_OK;
}

HRESULT CBaseAudioProcessingObject::GetRegistrationProperties(APO_REG_PROPERTIES** properties)
{
    if (!properties)
        return E_POINTER;
    *properties = static_cast<APO_REG_PROPERTIES*>(CoTaskMemAlloc(sizeof(APO_REG_PROPERTIES)));
    if (!*properties)
        return E_OUTOFMEMORY;
    **properties = m_properties;
    return S_OK;
}

HRESULT CBaseAudioProcessingObject::IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                           IAudioMediaType** supported)
{
    // The rules are the same in both directions.
    return IsOutputFormatSupported(opposite, requested, supported);
}

HRESULT CBaseAudioProcessingObject::IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                            IAudioMediaType** supported)
{
    if (!requested || !supported)
        return E_POINTER;
    *supported = nullptr;
    return Platform::CatchAtComBoundary([&] {
        AudioFormat format{};
        const HRESULT check = CheckFormat(opposite, *requested, format);
        return AnswerFormatQuery(check, *requested, format, *supported);
    });
}

HRESULT CBaseAudioProcessingObject::GetInputChannelCount(std::uint32_t* count)
{
    if (!count)
        return E_POINTER;
    if (!m_locked)
        return APOERR_NOT_INITIALIZED;
    *count = m_locked->input.dwSamplesPerFrame;
    return S_OK;
}

HRESULT CBaseAudioProcessingObject::LockForProcess(std::uint32_t inputCount, APO_CONNECTION_DESCRIPTOR** inputs,
                                                   std::uint32_t outputCount, APO_CONNECTION_DESCRIPTOR** outputs)
{
    if (m_locked)
        return APOERR_APO_LOCKED;
    if (inputCount != 1 || outputCount != 1)
        return APOERR_NUM_CONNECTIONS_INVALID;
    if (!inputs || !inputs[0] || !outputs || !outputs[0])
        return E_POINTER;

    const APO_CONNECTION_DESCRIPTOR& input = *inputs[0];
    const APO_CONNECTION_DESCRIPTOR& output = *outputs[0];
    if (!input.pFormat || !output.pFormat)
        return APOERR_INVALID_CONNECTION_FORMAT;
    if (output.u32MaxFrameCount < input.u32MaxFrameCount)
        return APOERR_INVALID_OUTPUT_MAXFRAMECOUNT;

    return Platform::CatchAtComBoundary([&] {
        Connections connections{.maxFrames = input.u32MaxFrameCount};
        RETURN_IF_COM_FAILED(ReadFormat(*output.pFormat, connections.output));
        // A suggestion is no use to a lock, and S_FALSE would pass for success.
        const HRESULT check = CheckFormat(output.pFormat, *input.pFormat, connections.input);
        if (check != S_OK)
            return FAILED(check) ? check : APOERR_FORMAT_NOT_SUPPORTED;

        RETURN_IF_COM_FAILED(PrepareStream(connections, *input.pFormat, *output.pFormat));
        m_locked = connections;
        return S_OK;
    });
}

HRESULT CBaseAudioProcessingObject::UnlockForProcess()
{
    if (!m_locked)
        return APOERR_ALREADY_UNLOCKED;
    m_locked.reset();
    return S_OK;
}

IUnknown* CBaseAudioProcessingObject::FindInterface(const GUID& interfaceId)
{
    // The class's own interface has no methods, so any other can stand for it.
    if (interfaceId == m_properties.iidAPOInterfaceList[0])
        return static_cast<IAudioProcessingObject*>(this);
    return ComObjectT::FindInterface(interfaceId);
}

HRESULT CBaseAudioProcessingObject::CheckFormat(IAudioMediaType* opposite, IAudioMediaType& requested,
                                                AudioFormat& format) const
{
    AudioFormat wanted{};
    RETURN_IF_COM_FAILED(ReadFormat(requested, wanted));
    format = NearestFloatFormat(wanted);
    if (opposite) {
        AudioFormat other{};
        RETURN_IF_COM_FAILED(ReadFormat(*opposite, other));
        if (NearestFloatFormat(other) != other)
            return APOERR_FORMAT_NOT_SUPPORTED;
        format = MatchOpposite(format, other, m_properties.Flags);
    }
    return format == wanted ? S_OK : S_FALSE;
}

} // namespace OrvaneAPO
