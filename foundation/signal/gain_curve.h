// Draws a smooth gain curve over FFT bins through a few points.
#pragma once

#include <span>

namespace SignalPrimitives {

struct GainPoint {
    float position; ///< in bins
    float gainDb;
};

/// A cubic Hermite spline through the points, which are sorted in place, and down to 0 dB one bin outside `curveDb`.
/// It is level at the outermost points, and with `flat` at all of them.
void InterpolateGainCurve(std::span<GainPoint> points, std::span<float> curveDb, bool flat);

} // namespace SignalPrimitives
