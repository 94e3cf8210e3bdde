#include "apo/effects/effect_object.h"

#include "apo/effects/application_identity.h"
#include "apo/effects/pass_through.h"
#include "apo/module.h"
#include "foundation/log.h"
#include "foundation/signal/vector_ops.h"
#include "foundation/wave_format.h"
#include "platform/clock.h"
#include "platform/com/media_type.h"

#include <algorithm>

namespace OrvaneAPO {
namespace {

using OrvaneClients::CXPEClient;

// How many silent buffers are still processed, so that reverberation and delays run out.
constexpr std::uint32_t kTailBuffers = 64;

} // namespace

AEffectObject::AEffectObject(const APO_REG_PROPERTIES& properties, EffectScope scope)
    : CBaseAudioProcessingObject(properties), m_scope(scope), m_endpoint(scope)
{}

HRESULT AEffectObject::IdentifyEndpoint(const APOInitSystemEffects& data, const GUID& processingMode)
{
    if (Locked())
        return APOERR_APO_LOCKED;
    StopListening();
    m_isInitialised = false;
    m_processingMode = processingMode;
    m_endpoint.Identify(data);
    return S_OK;
}

HRESULT AEffectObject::StartListening()
{
    Platform::ComPtrT<IMMDeviceEnumerator> enumerator;
    RETURN_IF_COM_FAILED(Platform::CreateComInstance(Platform::kDeviceEnumeratorClassId, enumerator));
    const HRESULT result = enumerator->RegisterEndpointNotificationCallback(this);
    if (SUCCEEDED(result))
        m_enumerator = std::move(enumerator);
    m_isInitialised = SUCCEEDED(result) || m_scope == EffectScope::Global;
    return result;
}

void AEffectObject::StopListening()
{
    if (m_enumerator)
        m_enumerator->UnregisterEndpointNotificationCallback(this);
    m_enumerator.Reset();
}

HRESULT AEffectObject::OnPropertyValueChanged(const WCHAR* deviceId, const PROPERTYKEY key)
{
    m_endpoint.OnPropertyChanged(Platform::FromSystemText(deviceId), key);
    return S_OK;
}

HRESULT AEffectObject::GetEffectsList(GUID** effectIds, std::uint32_t* count, HANDLE changeEvent)
{
    if (!effectIds || !count)
        return E_POINTER;
    *effectIds = nullptr;
    *count = 0;

    const std::lock_guard lock(m_effectsLock);
    m_effectsEvent.Close();
    if (changeEvent) {
        const Platform::ErrorNumber error = m_effectsEvent.Duplicate(changeEvent);
        RETURN_IF_COM_FAILED(HRESULT_FROM_WIN32(error));
    }
    if (m_processingMode == Platform::kRawProcessingMode)
        return S_OK;

    *effectIds = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!*effectIds)
        return E_OUTOFMEMORY;
    **effectIds = EffectId();
    *count = 1;
    return S_OK;
}

void AEffectObject::ClientReleaser::operator()(CXPEClient* client) const
{
    const std::lock_guard lock(CXPEModule::Get().ClientLock());
    Ignore(client->Release());
    delete client;
}

HRESULT AEffectObject::UseClient(EClientType type)
{
    return HasWorkingClient() && type == m_clientType ? S_OK : NewClient(type);
}

HRESULT AEffectObject::NewClient(EClientType type)
{
    // The old one goes first, so that the two never take up memory together.
    m_client.reset();
    std::unique_ptr<CXPEClient> client;
    if (Failed(OrvaneClients::CreateClient(type, client)))
        return E_OUTOFMEMORY;
    m_client.reset(client.release());
    m_clientType = type;

    const std::lock_guard lock(CXPEModule::Get().ClientLock());
    Ignore(m_client->Init());
    return S_OK;
}

HRESULT AEffectObject::CheckFormats(IAudioMediaType& input, IAudioMediaType* output, AudioFormat& format)
{
    AudioFormat requested{};
    RETURN_IF_COM_FAILED(ReadFormat(input, requested));
    format = NearestFloatFormat(requested);
    if (!MaskFitsChannels(format))
        format.dwChannelMask = 0;
    if (!output)
        return format == requested ? S_OK : S_FALSE;

    AudioFormat outputFormat{};
    RETURN_IF_COM_FAILED(ReadFormat(*output, outputFormat));
    if (NearestFloatFormat(outputFormat) != outputFormat || !MaskFitsChannels(outputFormat))
        return APOERR_FORMAT_NOT_SUPPORTED;
    format = MatchOutput(format, outputFormat);
    const bool isChanged = format != requested;
    format.dwChannelMask = SpeakersOf(format);

    // While the stream runs, its client belongs to the audio thread and must keep the formats of the lock.
    if (!HasWorkingClient() || Locked())
        return isChanged ? S_FALSE : S_OK;

    // A suggestion is tried on the client too, so that the audio engine is offered nothing that would be refused.
    WAVEFORMATEXTENSIBLE inputWave = ClientFormat(input, format);
    if (isChanged)
        inputWave = Platform::ToWaveFormat(format);
    if (Failed(m_client->SetStreamFormat(inputWave, ClientFormat(*output, outputFormat)))) {
        format.dwSamplesPerFrame = 8;
        format.dwChannelMask = Common::kLayout7Point1;
        return S_FALSE;
    }
    return isChanged ? S_FALSE : S_OK;
}

AudioFormat AEffectObject::MatchOutput(const AudioFormat& input, const AudioFormat& output) const
{
    const bool cannotRemix = !IsActive() && input.dwSamplesPerFrame != output.dwSamplesPerFrame;
    // The playback graphs have no down-mix to one channel, so the audio engine must make it.
    const bool isMonoPlayback = !m_endpoint.IsCapture() && output.dwSamplesPerFrame == 1;
    const std::uint32_t layoutFlag = cannotRemix || isMonoPlayback ? APO_FLAG_SAMPLESPERFRAME_MUST_MATCH : 0;
    return MatchOpposite(input, output, MatchFlags() | layoutFlag);
}

WAVEFORMATEXTENSIBLE AEffectObject::ClientFormat(IAudioMediaType& type, const AudioFormat& format) const
{
    const WAVEFORMATEX& source = *type.GetAudioFormat();
    WAVEFORMATEXTENSIBLE wave{};
    if (const auto extended = m_scope == EffectScope::Local ? AsPidFormat(source) : std::nullopt) {
        wave = extended->wave;
        wave.Format.cbSize = Platform::kExtensibleExtraBytes;
    } else {
        Common::TruncateWaveFormat(wave, source);
    }
    wave.Samples.wValidBitsPerSample = static_cast<std::uint16_t>(format.dwValidBitsPerSample);
    wave.dwChannelMask = SpeakersOf(format);
    wave.SubFormat = Platform::kSubFormatIeeeFloat;
    return wave;
}

HRESULT AEffectObject::OpenStream(const Connections& connections, IAudioMediaType& input, IAudioMediaType& output,
                                  OrvaneSettings::ClientKind kind, std::u16string_view applicationName)
{
    if (AudioFormat suggestion{}; CheckFormats(input, &output, suggestion) != S_OK)
        return APOERR_FORMAT_NOT_SUPPORTED;
    m_scratch.resize(std::size_t{connections.maxFrames} * connections.input.dwSamplesPerFrame);
    if (!HasWorkingClient())
        return S_OK;

    // A client that the stream had before may still hold what played before the unlock.
    Ignore(m_client->Restart());

    // Without a device manager the stream does without the device's settings.
    m_client->SetDeviceManager(nullptr);
    m_deviceManager.reset();
    Ignore(OrvaneSettings::CDeviceManagerRegistry::CreateInstance(m_deviceManager));
    if (!m_pOrvaneSettings)
        CreateSettings(kind, applicationName);

    m_client->SetSettingsSource(m_pOrvaneSettings.get());
    m_client->SetDeviceManager(m_deviceManager.get());
    Ignore(m_client->LoadSignalProcessingSettings());
    UpdateOrvaneDevice();
    return S_OK;
}

void AEffectObject::CreateSettings(OrvaneSettings::ClientKind kind, std::u16string_view applicationName)
{
    m_pOrvaneSettings = std::make_unique<OrvaneSettings::COrvaneSettingsStreamRegistry>();
    const auto firstNumber = static_cast<std::int32_t>(Platform::TickCount());
    if (const Result result = m_pOrvaneSettings->Create(firstNumber, kind, applicationName); Failed(result))
        LogSettingsFailure(firstNumber, result);
}

void AEffectObject::UpdateOrvaneDevice()
{
    if (!m_deviceManager || !HasWorkingClient())
        return;

    const char* className = m_scope == EffectScope::Local ? "CXPEAPOLFX" : "CXPEAPOGFX";
    const FormFactor kind = m_endpoint.DeviceKind();
    OrvaneSettings::AOrvaneSettingsBaseDevice* device = nullptr;
    if (const Result result = m_deviceManager->FindDevice(kind, m_endpoint.HardwareId(), device); Failed(result)) {
        Log(LogLevel::Trace,
            u"%S::UpdateOrvaneDeviceError in OrvaneSettings::CDeviceManagerRegistry::FindDevice form factor = %d, "
            u"HWID = %ls - error: %i",
            className, kind, m_endpoint.HardwareId(), result);
        return;
    }
    GUID id{};
    if (const Result result = device->GetId(id); Failed(result)) {
        Log(LogLevel::Trace,
            u"%S::UpdateOrvaneDeviceError in OrvaneSettings::AOrvaneSettingsBaseDevice::GetId - error: %i", className,
            result);
        return;
    }
    m_client->SetDeviceGuid(id);
    Ignore(m_client->UpdateDevice());
}

HRESULT AEffectObject::UnlockForProcess()
{
    m_scratch = Common::AlignedVector<float>();
    return CBaseAudioProcessingObject::UnlockForProcess();
}

void AEffectObject::APOProcess(std::uint32_t inputCount, APO_CONNECTION_PROPERTY** inputs, std::uint32_t outputCount,
                               APO_CONNECTION_PROPERTY** outputs)
{
    if (!Locked() || inputCount == 0 || outputCount == 0)
        return;
    if (m_endpoint.TakeDeviceChange())
        UpdateOrvaneDevice();

    const APO_BUFFER_FLAGS flags = inputs[0]->u32BufferFlags;
    const std::uint32_t frames = std::min(inputs[0]->u32ValidFrameCount, Locked()->maxFrames);
    const auto* input = reinterpret_cast<const float*>(inputs[0]->pBuffer);
    auto* output = reinterpret_cast<float*>(outputs[0]->pBuffer);

    if (flags == BUFFER_VALID)
        ProcessSound(input, output, frames);
    else if (flags == BUFFER_SILENT)
        ProcessSilence(output, frames);
    else
        return;
    outputs[0]->u32ValidFrameCount = frames;
    outputs[0]->u32BufferFlags = flags;
}

void AEffectObject::ProcessSound(const float* input, float* output, std::uint32_t frames)
{
    m_silentCount = 0;
    const Connections& connections = *Locked();
    const bool isActive = IsActive();
    if (!isActive && input == output && connections.input.dwSamplesPerFrame == connections.output.dwSamplesPerFrame)
        return;

    const std::span copy(m_scratch.data(), std::size_t{frames} * connections.input.dwSamplesPerFrame);
    SignalPrimitives::Copy({input, copy.size()}, copy);
    if (isActive)
        Ignore(m_client->Process(output, copy.data(), frames));
    else
        PassThrough(copy, connections.input, output, connections.output);
}

void AEffectObject::ProcessSilence(float* output, std::uint32_t frames)
{
    if (!IsActive() || m_silentCount >= kTailBuffers)
        return;
    ++m_silentCount;
    Ignore(m_client->Process(output, nullptr, frames));
}

} // namespace OrvaneAPO
