// Drives one effect object as the audio engine does: create, initialise, negotiate formats, lock, process.
//
//     CEffect effect;
//     effect.Create(system.Component(), OrvaneAPO::kLfxClassId);
//     effect.Initialize(*endpoint);
//     effect.Negotiate(input, output, suggestion); // S_OK, or S_FALSE with the input format it would take
//     effect.Lock(input, output, 480);
//     effect.Process(inputSamples, outputSamples);
#pragma once

#include "apo/identity.h"
#include "host/engine/component.h"
#include "host/engine/endpoint.h"
#include "host/engine/media_types.h"

namespace OrvaneHost {

class CEffect {
public:
    CEffect() = default;
    ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    HRESULT Create(const CComponent& component, const GUID& classId);

    /// Takes on an object that was created in another way.
    HRESULT Adopt(const ComPtrT<IUnknown>& object, const GUID& classId);

    HRESULT Initialize(CEndpoint& endpoint);

    /// Asks whether the effect takes `input` for that output. `suggestion` is set only with S_FALSE.
    HRESULT Negotiate(const MediaType& input, const MediaType& output, MediaType& suggestion) const;

    HRESULT Lock(const MediaType& input, const MediaType& output, std::uint32_t maxFrames);
    HRESULT Unlock();

    /// One period of whole interleaved frames; the two buffers may begin at the same address. Gives what the effect
    /// says of the output, whose samples count only when it is flagged valid. Allocates nothing of its own.
    APO_CONNECTION_PROPERTY Process(std::span<const float> input, std::span<float> output,
                                    APO_BUFFER_FLAGS inputFlags = BUFFER_VALID) const;

    const ComPtrT<IAudioProcessingObject>& Object() const { return m_object; }

private:
    GUID m_classId{};
    ComPtrT<IAudioProcessingObject> m_object;
    ComPtrT<IAudioProcessingObjectConfiguration> m_configuration;
    ComPtrT<IAudioProcessingObjectRT> m_realTime;
    std::uint32_t m_inputChannels = 1;
    bool m_isLocked = false;
};

} // namespace OrvaneHost
