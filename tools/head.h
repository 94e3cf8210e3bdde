// The headphone responses, from the KEMAR dummy head as Bill Gardner and Keith Martin measured it at the MIT Media Lab.
#pragma once

#include "tools/ring.h"

#include <optional>

namespace OrvaneTools {

/// What the left ear hears, equalised so that a diffuse field and the bass have unit gain.
/// Nothing when the file cannot be read or lacks a point of the ring.
std::optional<Ring> LoadHead(const char* sofaPath);

} // namespace OrvaneTools
