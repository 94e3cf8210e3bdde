// Brings a filter's impulse response to another sample rate.
#pragma once

#include <cstdint>
#include <span>

namespace SignalPrimitives {

/// Fills `destination` by fifth-order Lagrange interpolation, scaled by sourceRate / destinationRate so that the
/// filter keeps its gain. The source counts as 0 beyond its ends; a rate of 0 gives silence. It keeps no state, so
/// any number of threads may resample at once. `destination` starts at output sample `first`, so that a long
/// response can be resampled a piece at a time.
void ResampleCurve(std::span<const float> source, std::uint32_t sourceRate, std::span<float> destination,
                   std::uint32_t destinationRate, std::uint64_t first = 0);

} // namespace SignalPrimitives
