// Logarithm, exponential, sine and arc tangent of vectors: each narrows its argument until a short series suffices.
#pragma once

#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

inline constexpr float kPi = 3.14159265f;
inline constexpr int kMantissaBits = 23;

// ln 2 in two pieces, the first so short that its multiples are exact.
inline constexpr float kLn2High = 0.693359375f;
inline constexpr float kLn2Low = -2.12194440e-4f;

/// c0 + c1 x + c2 x^2 + ...
template <class... Higher>
KERNEL_INLINE Floats Polynomial(Floats x, float c0, Higher... higher)
{
    if constexpr (sizeof...(higher) == 0)
        return Splat(c0);
    else
        return Polynomial(x, higher...) * x + c0;
}

KERNEL_INLINE Floats Log(Floats x)
{
    x = Smaller(Larger(x, Splat(__FLT_MIN__)), Splat(__FLT_MAX__));

    // x = m * 2^e with m between sqrt(1/2) and sqrt(2), and ln m = 2 artanh((m - 1) / (m + 1)).
    const Ints exponent = (Bits(x) - Bits(Splat(0.70710678f))) >> kMantissaBits;
    const Floats m = FromBits(Bits(x) - exponent * (1 << kMantissaBits));
    const Floats t = (m - 1) / (m + 1);
    const Floats e = ToFloats(exponent);
    return t * Polynomial(t * t, 2, 2.f / 3, 2.f / 5, 2.f / 7, 2.f / 9) + e * kLn2Low + e * kLn2High;
}

KERNEL_INLINE Floats Exp(Floats x)
{
    constexpr float kLowest = -87, kHighest = 88, kLog2OfE = 1.44269504f;
    const Ints representable = x >= kLowest;
    x = Smaller(Larger(x, Splat(kLowest)), Splat(kHighest));

    // e^x = e^r * 2^n with |r| <= ln 2 / 2.
    const Ints n = Round(x * kLog2OfE);
    const Floats r = x - ToFloats(n) * kLn2High - ToFloats(n) * kLn2Low;
    const Floats series = Polynomial(r, 1, 1, 1.f / 2, 1.f / 6, 1.f / 24, 1.f / 120, 1.f / 720, 1.f / 5040);
    return FromBits((Bits(series) + n * (1 << kMantissaBits)) & representable);
}

KERNEL_INLINE Floats Sin(Floats x)
{
    constexpr float kPiHigh = 3.140625f, kPiLow = 9.67653590e-4f;

    // sin x = (-1)^n sin r with |r| <= pi / 2. The limits only act on an angle too large to mean anything.
    const Ints n = Round(x * (1 / kPi));
    const Floats r = Smaller(Larger(x - ToFloats(n) * kPiHigh - ToFloats(n) * kPiLow, Splat(-2)), Splat(2));
    const Floats series = r * Polynomial(r * r, 1, -1.f / 6, 1.f / 120, -1.f / 5040, 1.f / 362880, -1.f / 39916800);
    return (n & 1) != 0 ? -series : series;
}

KERNEL_INLINE Floats Atan2(Floats y, Floats x)
{
    // Fold into the first octant; beyond its middle, measure from its far edge. 0/0 and NaN give the ratio 0.
    const Floats ratio = ZeroUnlessFinite(Smaller(Abs(x), Abs(y)) / Larger(Abs(x), Abs(y)));
    const Ints far = ratio > 0.41421356f;
    const Floats t = far ? (ratio - 1) / (ratio + 1) : ratio;
    Floats angle = t * Polynomial(t * t, 1, -1.f / 3, 1.f / 5, -1.f / 7, 1.f / 9, -1.f / 11, 1.f / 13, -1.f / 15);

    angle = far ? angle + kPi / 4 : angle;
    angle = Abs(y) > Abs(x) ? kPi / 2 - angle : angle;
    angle = x < 0 ? kPi - angle : angle;
    return FromBits(Bits(angle) | (Bits(y) & INT32_MIN));
}

} // namespace SignalPrimitives::KERNEL_SET
