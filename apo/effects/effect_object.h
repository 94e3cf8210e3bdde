// The body that the local and the global effect share: a processing client, bound to the stream's formats, to its
// settings and to the endpoint's device, and run for every buffer.
//
// The audio engine makes the set-up calls one at a time, and `APOProcess` only between lock and unlock. Property
// changes may arrive at any time, and touch nothing but the endpoint's identity.
#pragma once

#include "apo/effects/base_object.h"
#include "apo/effects/endpoint_identity.h"
#include "clients/client_factory.h"
#include "foundation/aligned_buffer.h"
#include "platform/event.h"
#include "settings/device_manager.h"
#include "settings/stream_settings.h"

#include <mutex>

namespace OrvaneAPO {

using OrvaneClients::EClientType;

class AEffectObject : public CBaseAudioProcessingObject {
public:
    HRESULT UnlockForProcess() final;
    void APOProcess(std::uint32_t inputCount, APO_CONNECTION_PROPERTY** inputs, std::uint32_t outputCount,
                    APO_CONNECTION_PROPERTY** outputs) final;
    HRESULT GetEffectsList(GUID** effectIds, std::uint32_t* count, HANDLE changeEvent) final;

    HRESULT OnPropertyValueChanged(const WCHAR* deviceId, PROPERTYKEY key) final;
    HRESULT OnDeviceStateChanged(const WCHAR* /*deviceId*/, DWORD /*state*/) final { return S_OK; }
    HRESULT OnDeviceAdded(const WCHAR* /*deviceId*/) final { return S_OK; }
    HRESULT OnDeviceRemoved(const WCHAR* /*deviceId*/) final { return S_OK; }
    HRESULT OnDefaultDeviceChanged(EDataFlow /*flow*/, ERole /*role*/, const WCHAR* /*deviceId*/) final { return S_OK; }

protected:
    AEffectObject(const APO_REG_PROPERTIES& properties, EffectScope scope);

    /// Each class calls it first thing in its destructor: no notification may meet an object that is half gone.
    void StopListening();

    // The steps of `Initialize`
    HRESULT IdentifyEndpoint(const APOInitSystemEffects& data, const GUID& processingMode);
    HRESULT StartListening();

    /// Keeps the client if it is a working one of that type, and otherwise replaces it.
    HRESULT UseClient(EClientType type);

    /// Releases the client, and makes and initialises another. Only a lack of memory for the client itself is a
    /// failure: one that cannot be initialised leaves the effect passing audio through.
    HRESULT NewClient(EClientType type);
    void DropClient() { m_client.reset(); }

    /// S_OK, or S_FALSE and the input `format` that would do. With an output, it binds the formats to the client.
    HRESULT CheckFormats(IAudioMediaType& input, IAudioMediaType* output, AudioFormat& format);

    /// The end of every lock: binds the formats, has the client start from silence, then gives it its settings and
    /// its device.
    HRESULT OpenStream(const Connections& connections, IAudioMediaType& input, IAudioMediaType& output,
                       OrvaneSettings::ClientKind kind, std::u16string_view applicationName);

    const CEndpointIdentity& Endpoint() const { return m_endpoint; }
    bool IsInitialised() const { return m_isInitialised; }

    virtual GUID EffectId() const = 0;
    virtual void LogSettingsFailure(std::int32_t streamNumber, Result failure) const = 0;

private:
    struct ClientReleaser {
        void operator()(OrvaneClients::CXPEClient* client) const;
    };

    /// An effect without a working client passes audio through.
    bool HasWorkingClient() const { return m_client && m_client->IsInitialised(); }
    bool IsActive() const { return HasWorkingClient() && m_endpoint.WantsProcessing(); }

    AudioFormat MatchOutput(const AudioFormat& input, const AudioFormat& output) const;
    WAVEFORMATEXTENSIBLE ClientFormat(IAudioMediaType& type, const AudioFormat& format) const;
    void CreateSettings(OrvaneSettings::ClientKind kind, std::u16string_view applicationName);
    void UpdateOrvaneDevice();
    void ProcessSound(const float* input, float* output, std::uint32_t frames);
    void ProcessSilence(float* output, std::uint32_t frames);

    const EffectScope m_scope;
    CEndpointIdentity m_endpoint;
    GUID m_processingMode = Platform::kDefaultProcessingMode;
    bool m_isInitialised = false;
    Platform::ComPtrT<IMMDeviceEnumerator> m_enumerator; ///< held while it sends us notifications

    std::mutex m_effectsLock;
    Platform::CEvent m_effectsEvent;

    // The client refers to the two before it, and so goes first.
    std::unique_ptr<OrvaneSettings::CDeviceManagerRegistry> m_deviceManager;
    std::unique_ptr<OrvaneSettings::COrvaneSettingsStreamRegistry> m_pOrvaneSettings;
    std::unique_ptr<OrvaneClients::CXPEClient, ClientReleaser> m_client;
    EClientType m_clientType{};

    Common::AlignedVector<float> m_scratch; ///< a copy of the input, whose buffer may be the output's too
    std::uint32_t m_silentCount = 0;
};

} // namespace OrvaneAPO
