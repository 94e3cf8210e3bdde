/*
 * Runs arithmetic over whole arrays by passing pointers and a length to the routine that Kernels()
 * supplies for it. The length comes from the output or accumulator, from the input where the
 * result is a single number, and from a frame count when channels are interleaved or separated.
 * The ramps are plain loops in this file, and Pow is built from Log, Scale and Exp.
 */
#include "foundation/signal/vector_ops.h"

#include "foundation/signal/kernels/kernel_table.h"

#include <cstring>

namespace SignalPrimitives {

void Copy(std::span<const float> in, std::span<float> out)
{
    // Not memmove: how fast that is depends on the C library that the system happens to have.
    if (in.data() != out.data())
        Kernels().copy(Front(in, out.size()), out.data(), out.size());
}

void Zero(std::span<float> out)
{
    // An empty span may hold a null pointer, which memset must not be given even for 0 bytes.
    if (!out.empty())
        std::memset(out.data(), 0, out.size_bytes());
}

void Add(std::span<const float> a, std::span<const float> b, std::span<float> out)
{
    Kernels().add(Front(a, out.size()), Front(b, out.size()), out.data(), out.size());
}

void Subtract(std::span<const float> a, std::span<const float> b, std::span<float> out)
{
    Kernels().subtract(Front(a, out.size()), Front(b, out.size()), out.data(), out.size());
}

void Multiply(std::span<const float> a, std::span<const float> b, std::span<float> out)
{
    Kernels().multiply(Front(a, out.size()), Front(b, out.size()), out.data(), out.size());
}

void Divide(std::span<const float> a, std::span<const float> b, std::span<float> out)
{
    Kernels().divide(Front(a, out.size()), Front(b, out.size()), out.data(), out.size());
}

void Min(std::span<const float> a, std::span<const float> b, std::span<float> out)
{
    Kernels().min(Front(a, out.size()), Front(b, out.size()), out.data(), out.size());
}

void Scale(std::span<const float> in, float gain, std::span<float> out)
{
    Kernels().scale(Front(in, out.size()), gain, out.data(), out.size());
}

void ScaleAndOffset(std::span<const float> in, float gain, float offset, std::span<float> out)
{
    Kernels().scaleAndOffset(Front(in, out.size()), gain, offset, out.data(), out.size());
}

void WeightedSum(std::span<const float> a, float gainA, std::span<const float> b, float gainB, std::span<float> out)
{
    Kernels().weightedSum(Front(a, out.size()), gainA, Front(b, out.size()), gainB, out.data(), out.size());
}

// The coefficients have a length of their own, apart from that of the arrays: {1, 2, 3} at 2 gives
// 1 + 4 + 12 = 17.
void Polynomial(std::span<const float> in, std::span<const float> coefficients, std::span<float> out)
{
    Kernels().polynomial(Front(in, out.size()), coefficients.data(), coefficients.size(), out.data(), out.size());
}

void Clamp(std::span<const float> in, float low, float high, std::span<float> out)
{
    Kernels().clamp(Front(in, out.size()), low, high, out.data(), out.size());
}

void AddScaled(std::span<const float> in, float gain, std::span<float> accumulator)
{
    Kernels().addScaled(Front(in, accumulator.size()), gain, accumulator.data(), accumulator.size());
}

namespace {

/// The gain of a ramp at element i of n, on a cubic whose slope is 0 at both ends.
float RampGain(float from, float to, std::size_t i, std::size_t n)
{
    // With i + 1, t ends at exactly 1 and starts at 1/n rather than 0, so the first element of a
    // ramp has already left `from`. From 0 to 1 over four elements the gains are 0.15625, 0.5,
    // 0.84375 and 1. The callers' loops do not run for an empty array, so n is never 0.
    const float t = static_cast<float>(i + 1) / static_cast<float>(n);
    return from + (to - from) * t * t * (3 - 2 * t);
}

} // namespace

void ScaleRamped(std::span<const float> in, float from, float to, std::span<float> out)
{
    const float* const samples = Front(in, out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = samples[i] * RampGain(from, to, i, out.size());
}

void AddScaledRamped(std::span<const float> in, float from, float to, std::span<float> accumulator)
{
    const float* const samples = Front(in, accumulator.size());
    for (std::size_t i = 0; i < accumulator.size(); ++i)
        accumulator[i] += samples[i] * RampGain(from, to, i, accumulator.size());
}

void MultiplyAdd(std::span<const float> a, std::span<const float> b, std::span<float> accumulator)
{
    Kernels().multiplyAdd(Front(a, accumulator.size()), Front(b, accumulator.size()), accumulator.data(),
                          accumulator.size());
}

// With coef 0.25 and an input that stays at 1, a state of 0 goes to 0.25 and then to 0.4375.
void Smooth(std::span<const float> in, float coef, std::span<float> state)
{
    Kernels().smooth(Front(in, state.size()), coef, state.data(), state.size());
}

float Sum(std::span<const float> in)
{
    return Kernels().sum(in.data(), in.size());
}

float SumOfSquares(std::span<const float> in)
{
    return Kernels().sumOfSquares(in.data(), in.size());
}

// There is no output to set the length, so `in` does; the window may be longer.
float WindowedEnergy(std::span<const float> in, std::span<const float> window)
{
    return Kernels().windowedEnergy(in.data(), Front(window, in.size()), in.size());
}

float MaxAbs(std::span<const float> in)
{
    return Kernels().maxAbs(in.data(), in.size());
}

void Sqrt(std::span<const float> in, std::span<float> out)
{
    Kernels().sqrt(Front(in, out.size()), out.data(), out.size());
}

void Magnitude(std::span<const float> x, std::span<const float> y, std::span<float> out)
{
    Kernels().magnitude(Front(x, out.size()), Front(y, out.size()), out.data(), out.size());
}

void Log(std::span<const float> in, std::span<float> out)
{
    Kernels().log(Front(in, out.size()), out.data(), out.size());
}

void Exp(std::span<const float> in, std::span<float> out)
{
    Kernels().exp(Front(in, out.size()), out.data(), out.size());
}

void Pow(std::span<const float> in, float exponent, std::span<float> out)
{
    // Log is done with `in` before the later steps work in place on `out`, so no scratch array is
    // needed and `out` may be `in`. An input of 0 or less counts as the smallest normal float:
    // with exponent 0.5, 0 gives about 1.1e-19 instead of 0, and with exponent 2, -3 gives 0
    // instead of 9.
    Log(in, out);
    Scale(out, exponent, out);
    Exp(out, out);
}

void Sin(std::span<const float> in, std::span<float> out)
{
    Kernels().sin(Front(in, out.size()), out.data(), out.size());
}

void Atan2(std::span<const float> y, std::span<const float> x, std::span<float> out)
{
    Kernels().atan2(Front(y, out.size()), Front(x, out.size()), out.data(), out.size());
}

// The channels are bare pointers, so nothing here can tell their length: each must hold at least
// offset + count floats. With two channels, offset 4 and count 2, frames[0] and frames[1] go to
// index 4, frames[2] and frames[3] to index 5.
void Deinterleave(const float* frames, std::span<float* const> channels, std::size_t offset, std::size_t count)
{
    Kernels().deinterleave(frames, channels.data(), channels.size(), offset, count);
}

void Interleave(std::span<const float* const> channels, std::size_t offset, std::size_t count, float* frames)
{
    Kernels().interleave(channels.data(), channels.size(), offset, count, frames);
}

} // namespace SignalPrimitives
