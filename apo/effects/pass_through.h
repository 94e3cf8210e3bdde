// What an effect that is not active does with a buffer.
#pragma once

#include "apo/effects/formats.h"

#include <span>

namespace OrvaneAPO {

/// Copies whole frames to `output`, which must not overlap `input`. The channel counts differ only when an effect
/// was turned off after its lock: each speaker then keeps its own channel if both sides have it, and layouts with
/// no speaker in common are paired in order.
void PassThrough(std::span<const float> input, const AudioFormat& inputFormat, float* output,
                 const AudioFormat& outputFormat);

} // namespace OrvaneAPO
