// Synthesised reverberation: a shoebox room's early reflections, merging into a noise tail that decays band by band.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace OrvaneTools {

/// The left and right responses of the embedded room `id`, without the direct sound.
std::array<std::vector<float>, 2> SynthesiseRoom(std::size_t id);

} // namespace OrvaneTools
