// The local effect: one for each application's stream, before the streams are mixed. The kind of application
// decides which client processes it.
#pragma once

#include "apo/effects/effect_object.h"

namespace OrvaneAPO {

class CXPEAPOLFX final : public AEffectObject {
public:
    CXPEAPOLFX();
    ~CXPEAPOLFX() override { StopListening(); }

    HRESULT Initialize(std::uint32_t size, BYTE* data) override;
    HRESULT IsInputFormatSupported(IAudioMediaType* output, IAudioMediaType* requested,
                                   IAudioMediaType** supported) override;

private:
    HRESULT PrepareStream(const Connections& connections, IAudioMediaType& input, IAudioMediaType& output) override;
    GUID EffectId() const override;
    void LogSettingsFailure(std::int32_t streamNumber, Result failure) const override;
};

} // namespace OrvaneAPO
