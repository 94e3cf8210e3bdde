// The global effect: one for each playback endpoint, on the mix of all its streams.
#pragma once

#include "apo/effects/effect_object.h"

namespace OrvaneAPO {

class CXPEAPOGFX final : public AEffectObject {
public:
    CXPEAPOGFX();
    ~CXPEAPOGFX() override { StopListening(); }

    /// S_FALSE on a capture endpoint, where the object only ever passes audio through.
    HRESULT Initialize(std::uint32_t size, BYTE* data) override;

private:
    HRESULT PrepareStream(const Connections& connections, IAudioMediaType& input, IAudioMediaType& output) override;
    GUID EffectId() const override;
    void LogSettingsFailure(std::int32_t streamNumber, Result failure) const override;
};

} // namespace OrvaneAPO
