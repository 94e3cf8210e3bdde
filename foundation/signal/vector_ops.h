// Arithmetic on whole arrays of floats. Arrays need no alignment and may have any length, which the output (or
// accumulator) sets: inputs must be at least as long. An output may be the very same array as an input.
#pragma once

#include <cstddef>
#include <span>

namespace SignalPrimitives {

void Copy(std::span<const float> in, std::span<float> out);
void Zero(std::span<float> out);

void Add(std::span<const float> a, std::span<const float> b, std::span<float> out);
/// out = a - b
void Subtract(std::span<const float> a, std::span<const float> b, std::span<float> out);
void Multiply(std::span<const float> a, std::span<const float> b, std::span<float> out);
/// out = a / b
void Divide(std::span<const float> a, std::span<const float> b, std::span<float> out);
void Min(std::span<const float> a, std::span<const float> b, std::span<float> out);

void Scale(std::span<const float> in, float gain, std::span<float> out);
/// out = in * gain + offset
void ScaleAndOffset(std::span<const float> in, float gain, float offset, std::span<float> out);
/// out = a * gainA + b * gainB
void WeightedSum(std::span<const float> a, float gainA, std::span<const float> b, float gainB, std::span<float> out);
/// out = coefficients[0] + coefficients[1] * in + coefficients[2] * in^2 + ...
void Polynomial(std::span<const float> in, std::span<const float> coefficients, std::span<float> out);
/// Limits to low..high; NaN becomes `low`.
void Clamp(std::span<const float> in, float low, float high, std::span<float> out);

/// accumulator += in * gain
void AddScaled(std::span<const float> in, float gain, std::span<float> accumulator);
/// out = in * gain, where the gain moves from `from` to reach `to` at the last element, smoothly: its slope is 0 at
/// both ends, so that a ramp adds next to no treble.
void ScaleRamped(std::span<const float> in, float from, float to, std::span<float> out);
/// accumulator += in * gain, with the gain of `ScaleRamped`.
void AddScaledRamped(std::span<const float> in, float from, float to, std::span<float> accumulator);
/// accumulator += a * b
void MultiplyAdd(std::span<const float> a, std::span<const float> b, std::span<float> accumulator);
/// state = (1 - coef) * state + coef * in. A value that is not finite restarts from 0, or it would stay for ever.
void Smooth(std::span<const float> in, float coef, std::span<float> state);

float Sum(std::span<const float> in);
float SumOfSquares(std::span<const float> in);
/// The sum of (in * window)^2 over the length of `in`.
float WindowedEnergy(std::span<const float> in, std::span<const float> window);
/// 0 for an empty array; NaN is passed over.
float MaxAbs(std::span<const float> in);

void Sqrt(std::span<const float> in, std::span<float> out);
/// out = sqrt(x^2 + y^2)
void Magnitude(std::span<const float> x, std::span<const float> y, std::span<float> out);

// The functions below are accurate to about 1e-6, and their results are always finite.

/// Natural logarithm. Anything below the smallest normal float, NaN included, counts as that.
void Log(std::span<const float> in, std::span<float> out);
/// Gives 0 below e^-87 and for NaN, and saturates at e^88.
void Exp(std::span<const float> in, std::span<float> out);
/// out = Exp(exponent * Log(in))
void Pow(std::span<const float> in, float exponent, std::span<float> out);
void Sin(std::span<const float> in, std::span<float> out);
/// The angle of the point (x, y) in -pi..pi; 0 at the origin.
void Atan2(std::span<const float> y, std::span<const float> x, std::span<float> out);

/// Spreads `count` interleaved frames over the channels, from index `offset` on. NaN and infinite samples become 0.
void Deinterleave(const float* frames, std::span<float* const> channels, std::size_t offset, std::size_t count);
/// Gathers `count` frames from the channels, from index `offset` on.
void Interleave(std::span<const float* const> channels, std::size_t offset, std::size_t count, float* frames);

} // namespace SignalPrimitives
