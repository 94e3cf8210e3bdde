#include "apo/effects/endpoint_identity.h"

#include "apo/identity.h"
#include "foundation/log.h"

namespace OrvaneAPO {
namespace {

using Platform::ComPtrT;

struct Variant : PROPVARIANT {
    Variant() : PROPVARIANT() {}
    ~Variant() { PropVariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// Both readers leave their result as it is when the property is empty or of another type.
HRESULT ReadNumberProperty(const ComPtrT<IPropertyStore>& store, const PROPERTYKEY& key, std::uint32_t& number)
{
    if (!store)
        return E_POINTER;
    Variant value;
    RETURN_IF_COM_FAILED(store->GetValue(key, &value));
    if (value.vt == VT_UI4)
        number = value.ulVal;
    return S_OK;
}

HRESULT ReadStringProperty(IPropertyStore& store, const PROPERTYKEY& key, std::optional<std::u16string>& text)
{
    Variant value;
    RETURN_IF_COM_FAILED(store.GetValue(key, &value));
    if (value.vt == VT_LPWSTR)
        text = Platform::FromSystemText(value.pwszVal);
    return S_OK;
}

} // namespace

FormFactor ConvertRenderFormFactor(std::uint32_t formFactor)
{
    switch (formFactor) {
    case RemoteNetworkDevice:
    case Speakers:
    case UnknownDigitalPassthrough:
    case DigitalAudioDisplayDevice:
    case UnknownFormFactor:
        return FormFactor::Speakers;
    case LineLevel:
        return FormFactor::LineOut;
    case Headphones:
    case Headset:
    case Handset:
        return FormFactor::Headphones;
    case SPDIF:
        return FormFactor::Spdif;
    default:
        Ignore(ReportError("ConvertRenderFormFactor", Result::InvalidParameter));
        return FormFactor::Speakers;
    }
}

FormFactor ConvertCaptureFormFactor(std::uint32_t formFactor)
{
    switch (formFactor) {
    case RemoteNetworkDevice:
    case LineLevel:
    case UnknownDigitalPassthrough:
    case DigitalAudioDisplayDevice:
    case UnknownFormFactor:
        return FormFactor::LineIn;
    case Microphone:
    case Headset:
    case Handset:
        return FormFactor::Microphone;
    case SPDIF:
        return FormFactor::Spdif;
    default:
        Ignore(ReportError("ConvertCaptureFormFactor", Result::InvalidParameter));
        return FormFactor::LineIn;
    }
}

void CEndpointIdentity::Identify(const APOInitSystemEffects& data)
{
    m_effectProperties = ComPtrT(data.pAPOSystemEffectsProperties);
    m_endpointProperties = ComPtrT(data.pAPOEndpointProperties);
    m_dataFlow = eRender;
    m_endpointId.reset();
    m_hardwareId.reset();
    m_deviceKind = FormFactor::Others;
    m_effectsDisabled = false;

    if (data.pDeviceCollection)
        FindEndpoint(*data.pDeviceCollection);
    if (m_effectProperties)
        ReadEffectProperties();
    if (m_endpointProperties)
        ReadEndpointProperties();
}

void CEndpointIdentity::OnPropertyChanged(std::u16string_view deviceId, const PROPERTYKEY& key)
{
    if (deviceId != m_endpointId)
        return;

    const bool isGlobal = m_scope == EffectScope::Global;
    if (key == kFormFactorOverrideKey) {
        std::uint32_t kind = 0;
        const bool wasRead = SUCCEEDED(ReadNumberProperty(m_effectProperties, key, kind));
        if (wasRead)
            m_deviceKind = static_cast<FormFactor>(kind);
        if (wasRead || isGlobal)
            m_deviceChangePending = true;
    } else if (key == Platform::kDisableEffectsKey && isGlobal) {
        ReadEffectsDisabled();
    }
}

bool CEndpointIdentity::WantsProcessing() const
{
    const FormFactor kind = m_deviceKind;
    return !m_effectsDisabled && kind != FormFactor::Spdif && kind != FormFactor::Others;
}

void CEndpointIdentity::FindEndpoint(IMMDeviceCollection& devices)
{
    UINT count = 0;
    devices.GetCount(&count);
    for (UINT index = 0; index < count; ++index) {
        ComPtrT<IMMDevice> device;
        devices.Item(index, device.Receive());
        const auto endpoint = device.As<IMMEndpoint>();
        if (!endpoint)
            continue;

        endpoint->GetDataFlow(&m_dataFlow);
        if (WCHAR* id = nullptr; SUCCEEDED(device->GetId(&id))) {
            const Platform::TaskMemory<WCHAR> owner(id);
            m_endpointId = Platform::FromSystemText(id);
        }
        return;
    }
}

void CEndpointIdentity::ReadOverride()
{
    auto kind = static_cast<std::uint32_t>(FormFactor::Others);
    if (FAILED(ReadNumberProperty(m_effectProperties, kFormFactorOverrideKey, kind)))
        Ignore(ReportError("AudioDeviceProperties::GetFormFactorOverride", Result::CannotRead));
    m_deviceKind = static_cast<FormFactor>(kind);
}

HRESULT CEndpointIdentity::ReadEffectsDisabled()
{
    std::uint32_t disabled = m_effectsDisabled;
    RETURN_IF_COM_FAILED(ReadNumberProperty(m_effectProperties, Platform::kDisableEffectsKey, disabled));
    m_effectsDisabled = disabled != 0;
    return S_OK;
}

void CEndpointIdentity::ReadEffectProperties()
{
    if (m_scope == EffectScope::Local)
        ReadOverride();
    if (FAILED(ReadEffectsDisabled()))
        LogNarrow(LogLevel::Trace, "Failed to read the PKEY_AudioEndpoint_Disable_SysFx key");
    if (m_scope == EffectScope::Global)
        ReadOverride();
}

void CEndpointIdentity::ReadEndpointProperties()
{
    std::uint32_t formFactor = 0;
    if (m_deviceKind == FormFactor::Others &&
        SUCCEEDED(ReadNumberProperty(m_endpointProperties, Platform::kFormFactorKey, formFactor)))
        m_deviceKind = ConvertFormFactor(formFactor);

    if (m_deviceKind == FormFactor::Spdif) {
        std::uint32_t hasHeadphones = 0;
        ReadNumberProperty(m_effectProperties, kSpdifHeadphonesKey, hasHeadphones);
        if (hasHeadphones != 0)
            m_deviceKind = FormFactor::HifiHeadphones;
    }

    if (FAILED(ReadStringProperty(*m_endpointProperties, Platform::kHardwareIdKey, m_hardwareId)))
        Log(LogLevel::Trace, u"Unable to find the current HWID");
}

FormFactor CEndpointIdentity::ConvertFormFactor(std::uint32_t formFactor) const
{
    if (m_dataFlow == eRender)
        return ConvertRenderFormFactor(formFactor);
    if (m_dataFlow == eCapture)
        return ConvertCaptureFormFactor(formFactor);
    Ignore(ReportError("ConvertFormFactor", Result::InvalidParameter));
    return FormFactor::Others;
}

} // namespace OrvaneAPO
