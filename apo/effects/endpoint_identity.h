// Which endpoint an effect is on: its data flow, id, device kind and hardware id, and whether its effects are off.
#pragma once

#include "platform/com/audio_processing.h"
#include "settings/form_factor.h"

#include <atomic>
#include <optional>
#include <string>

namespace OrvaneAPO {

using OrvaneSettings::FormFactor;

enum class EffectScope { Local, Global };

/// From the system's `EndpointFormFactor`. One that makes no sense for the data flow is reported.
FormFactor ConvertRenderFormFactor(std::uint32_t formFactor);
FormFactor ConvertCaptureFormFactor(std::uint32_t formFactor);

/// `Identify` runs while no notification can arrive. What notifications change afterwards is atomic, so that the
/// audio thread never waits for the thread that brings them.
class CEndpointIdentity {
public:
    explicit CEndpointIdentity(EffectScope scope) : m_scope(scope) {}

    /// A property that cannot be read is no failure: it leaves its default.
    void Identify(const APOInitSystemEffects& data);

    void OnPropertyChanged(std::u16string_view deviceId, const PROPERTYKEY& key);

    /// Whether the device kind was set anew since the last call.
    bool TakeDeviceChange() { return m_deviceChangePending && m_deviceChangePending.exchange(false); }

    bool IsCapture() const { return m_dataFlow == eCapture; }
    FormFactor DeviceKind() const { return m_deviceKind; }

    /// Null when the endpoint has none.
    const char16_t* HardwareId() const { return m_hardwareId ? m_hardwareId->c_str() : nullptr; }

    /// Not when the user has turned effects off, nor on a digital output or a device of no known kind.
    bool WantsProcessing() const;

private:
    void FindEndpoint(IMMDeviceCollection& devices);
    void ReadOverride();
    HRESULT ReadEffectsDisabled();
    void ReadEffectProperties();
    void ReadEndpointProperties();
    FormFactor ConvertFormFactor(std::uint32_t formFactor) const;

    EffectScope m_scope;
    Platform::ComPtrT<IPropertyStore> m_effectProperties;
    Platform::ComPtrT<IPropertyStore> m_endpointProperties;
    EDataFlow m_dataFlow = eRender;
    std::optional<std::u16string> m_endpointId;
    std::optional<std::u16string> m_hardwareId;

    std::atomic<FormFactor> m_deviceKind = FormFactor::Others;
    std::atomic<bool> m_effectsDisabled = false;
    std::atomic<bool> m_deviceChangePending = false;
};

} // namespace OrvaneAPO
