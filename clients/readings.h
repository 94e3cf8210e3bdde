// The callbacks through which the analysers' readings reach the stream's settings, where the companion application
// finds them. They run on the audio thread, with the client as their context, and make no heap call.
#pragma once

#include "engine/processors/analysers/sonic_mapper.h"

namespace OrvaneClients {

void OnRenderLevels(void* client, std::span<const float> peaksDb, std::span<const float> meansDb);
void OnCaptureLevels(void* client, std::span<const float> peaksDb, std::span<const float> meansDb);

/// Only for the full render client.
void OnSonicMapperBars(void* client, OrvaneXPE2::SBP::SonicMapper::MapperResults results);

void OnLeftNoiseLevel(void* client, const float* levelDb);
void OnRightNoiseLevel(void* client, const float* levelDb);

} // namespace OrvaneClients
