// What any audio processing object with one input and one output does, going by its registration properties:
// format queries, the checks of a lock, and the state between lock and unlock.
#pragma once

#include "apo/effects/formats.h"
#include "apo/module_lock.h"
#include "platform/com/com_object.h"

#include <optional>

namespace OrvaneAPO {

class CBaseAudioProcessingObject
    : private CModuleLock,
      public Platform::ComObjectT<IAudioProcessingObject, IAudioProcessingObjectRT, IAudioProcessingObjectConfiguration,
                                  IAudioSystemEffects2, IMMNotificationClient> {
public:
    HRESULT Reset() override { return S_OK; }
    HRESULT GetLatency(std::int64_t* hundredsOfNanoseconds) override;
    HRESULT GetRegistrationProperties(APO_REG_PROPERTIES** properties) override;
    HRESULT IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                   IAudioMediaType** supported) override;
    HRESULT IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                    IAudioMediaType** supported) override;
    HRESULT GetInputChannelCount(std::uint32_t* count) override;

    /// Any failure leaves the object unlocked.
    HRESULT LockForProcess(std::uint32_t inputCount, APO_CONNECTION_DESCRIPTOR** inputs, std::uint32_t outputCount,
                           APO_CONNECTION_DESCRIPTOR** outputs) final;
    HRESULT UnlockForProcess() override;

    std::uint32_t CalcInputFrames(std::uint32_t outputFrames) override { return outputFrames; }
    std::uint32_t CalcOutputFrames(std::uint32_t inputFrames) override { return inputFrames; }

protected:
    /// What a lock has fixed. Both formats are 32-bit float.
    struct Connections {
        AudioFormat input;
        AudioFormat output;
        std::uint32_t maxFrames;
    };

    explicit CBaseAudioProcessingObject(const APO_REG_PROPERTIES& properties) : m_properties(properties) {}

    /// The object's own part of a lock, after the connections have passed the common checks. It may throw.
    virtual HRESULT PrepareStream(const Connections& connections, IAudioMediaType& input, IAudioMediaType& output) = 0;

    /// Empty while the object is not locked.
    const std::optional<Connections>& Locked() const { return m_locked; }
    std::uint32_t MatchFlags() const { return m_properties.Flags; }

private:
    IUnknown* FindInterface(const GUID& interfaceId) override;

    /// S_OK, or S_FALSE and the nearest `format` that would do.
    HRESULT CheckFormat(IAudioMediaType* opposite, IAudioMediaType& requested, AudioFormat& format) const;

    const APO_REG_PROPERTIES& m_properties;
    std::optional<Connections> m_locked;
};

} // namespace OrvaneAPO
