// Kernels for element-wise arithmetic, sums and peaks.
#pragma once

#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

/// The kernel that applies a function of one or two vectors to whole arrays.
template <auto kOperation>
void MapUnary(const float* in, float* out, size_t count)
{
    const auto step = [](Floats x) { return kOperation(x); };
    Map(out, count, step, in);
}

template <auto kOperation>
void MapBinary(const float* a, const float* b, float* out, size_t count)
{
    const auto step = [](Floats x, Floats y) { return kOperation(x, y); };
    Map(out, count, step, a, b);
}

// clang-format off
inline Floats Same(Floats a) { return a; }
inline Floats Plus(Floats a, Floats b) { return a + b; }
inline Floats Minus(Floats a, Floats b) { return a - b; }
inline Floats Times(Floats a, Floats b) { return a * b; }
inline Floats Over(Floats a, Floats b) { return a / b; }
// The squares overflow to infinity for parts beyond about 1.8e19, though the result itself might
// still fit.
inline Floats Hypotenuse(Floats x, Floats y) { return SquareRoot(x * x + y * y); }
// clang-format on

inline void MultiplyAdd(const float* a, const float* b, float* accumulator, size_t count)
{
    // The accumulator is both the output and the last input, which needs Map to load each block
    // before storing it.
    const auto step = [](Floats x, Floats y, Floats sum) { return sum + x * y; };
    Map(accumulator, count, step, a, b, accumulator);
}

inline void Scale(const float* in, float gain, float* out, size_t count)
{
    const auto step = [=](Floats x) { return x * gain; };
    Map(out, count, step, in);
}

inline void ScaleAndOffset(const float* in, float gain, float offset, float* out, size_t count)
{
    const auto step = [=](Floats x) { return x * gain + offset; };
    Map(out, count, step, in);
}

inline void WeightedSum(const float* a, float gainA, const float* b, float gainB, float* out, size_t count)
{
    const auto step = [=](Floats x, Floats y) { return x * gainA + y * gainB; };
    Map(out, count, step, a, b);
}

inline void Polynomial(const float* in, const float* coefficients, size_t termCount, float* out, size_t count)
{
    const auto step = [=](Floats x) {
        Floats sum = {};
        // Horner's rule from the highest term down: coefficients 1, 2, 3 at x = 2 give 3, then 3 *
        // 2 + 2 = 8, then 8 * 2 + 1 = 17. Without terms the result is 0.
        for (size_t term = termCount; term-- > 0;)
            sum = sum * x + coefficients[term];
        return sum;
    };
    Map(out, count, step, in);
}

inline void Clamp(const float* in, float low, float high, float* out, size_t count)
{
    // The upper limit is applied last, so it wins if `low` exceeds `high`.
    const auto step = [=](Floats x) { return Smaller(Larger(x, Splat(low)), Splat(high)); };
    Map(out, count, step, in);
}

inline void AddScaled(const float* in, float gain, float* accumulator, size_t count)
{
    const auto step = [=](Floats x, Floats sum) { return sum + x * gain; };
    Map(accumulator, count, step, in, accumulator);
}

inline void Smooth(const float* in, float coef, float* state, size_t count)
{
    // Moves the state towards the input by the fraction `coef`: from 1 towards 3 with 0.25 gives
    // 0.75 + 0.75 = 1.5. A NaN or infinity would otherwise stay in the state for all later calls,
    // so it restarts from 0.
    const auto step = [=](Floats x, Floats old) { return ZeroUnlessFinite(old * (1 - coef) + x * coef); };
    Map(state, count, step, in, state);
}

/// Folds term(inputs[i]...) together from 0 with `kCombine`, in four chains so that none waits for the last result.
template <auto kCombine, class Term, class... Inputs>
KERNEL_INLINE float Reduce(size_t count, Term term, Inputs... inputs)
{
    // Zero is neutral for Plus, but for Larger only because MaxAbs yields no negative terms. It is
    // also the result for an empty array.
    Floats chains[4] = {};
    size_t i = 0;
    // With eight lanes and count = 45, this loop takes 32 values, the next one 8, and LoadSome the
    // last 5. The grouping depends on the lane count, so sums may differ in their last bits from
    // those of a plain loop.
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        for (size_t k = 0; k < 4; ++k)
            chains[k] = kCombine(term(Load(inputs + i + k * kLanes)...), chains[k]);
    }
    Floats total = kCombine(kCombine(chains[0], chains[1]), kCombine(chains[2], chains[3]));
    for (; i + kLanes <= count; i += kLanes)
        total = kCombine(term(Load(inputs + i)...), total);
    // The lanes past the end must yield terms that leave the total unchanged.
    if (i < count)
        total = kCombine(term(LoadSome(inputs + i, count - i)...), total);

    // Folds the lanes of one vector: a, b, c, d become a+b, a+b, c+d, c+d, and the next step puts
    // the sum of all four in every lane.
    total = kCombine(total, SwapPairs(total));
    total = kCombine(total, ReversePairs(total));
    // Of eight lanes, lane 0 now combines 0, 1, 6 and 7, and lane 2 the other four.
    if constexpr (kLanes > 4)
        total = kCombine(total, Splat(total[2]));
    return total[0];
}

inline float Sum(const float* in, size_t count)
{
    const auto term = [](Floats x) { return x; };
    return Reduce<Plus>(count, term, in);
}

inline float SumOfSquares(const float* in, size_t count)
{
    const auto term = [](Floats x) { return x * x; };
    return Reduce<Plus>(count, term, in);
}

inline float MaxAbs(const float* in, size_t count)
{
    const auto term = [](Floats x) { return Abs(x); };
    return Reduce<Larger>(count, term, in);
}

inline float WindowedEnergy(const float* in, const float* window, size_t count)
{
    // The window is squared along with the sample: 3 weighted by 0.5 adds 2.25.
    const auto term = [](Floats x, Floats w) { return (x * w) * (x * w); };
    return Reduce<Plus>(count, term, in, window);
}

} // namespace SignalPrimitives::KERNEL_SET
