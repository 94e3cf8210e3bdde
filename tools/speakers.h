// Crosstalk cancellation: the feeds with which two speakers bring the ears what headphones would.
#pragma once

#include "tools/ring.h"

namespace OrvaneTools {

/// The left speaker's feeds, for a pair that stands `speakerDeg` (a point of the ring) to either side of `head`.
Ring CancelCrosstalk(const Ring& head, std::size_t speakerDeg);

} // namespace OrvaneTools
