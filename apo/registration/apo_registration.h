// What the audio engine knows of the two effects before it creates one, and the registry keys where it reads that.
#pragma once

#include "platform/com/audio_processing.h"

namespace OrvaneAPO {

extern const APO_REG_PROPERTIES kLfxProperties;
extern const APO_REG_PROPERTIES kGfxProperties;

HRESULT RegisterApo(const APO_REG_PROPERTIES& properties);
HRESULT UnregisterApo(const GUID& classId);

} // namespace OrvaneAPO
