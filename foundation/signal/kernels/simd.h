// The vector types that the kernels are written over, and all that differs between the instruction sets.
//
// The kernels are compiled once for each set, into the namespace that KERNEL_SET names. They call no inline function
// from outside it, the standard library's included: the linker could keep its AVX2 copy for every caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define KERNEL_INLINE [[gnu::always_inline]] inline

namespace SignalPrimitives::KERNEL_SET {

using std::size_t;

#ifdef __AVX2__
inline constexpr size_t kLanes = 8;
#define INTRINSIC(name) _mm256_##name
#else
inline constexpr size_t kLanes = 4;
#define INTRINSIC(name) _mm_##name
#endif
inline constexpr size_t kDoubleLanes = kLanes / 2;

using Floats = float __attribute__((vector_size(4 * kLanes)));
using Ints = std::int32_t __attribute__((vector_size(4 * kLanes)));
using Doubles = double __attribute__((vector_size(4 * kLanes)));
/// Four floats. `Floats` is one or two of them, and shuffles are cheap only within each.
using Quad = float __attribute__((vector_size(16)));

// clang-format off
KERNEL_INLINE Floats Load(const float* from) { return INTRINSIC(loadu_ps)(from); }
KERNEL_INLINE Doubles Load(const double* from) { return INTRINSIC(loadu_pd)(from); }
KERNEL_INLINE void Store(float* to, Floats v) { INTRINSIC(storeu_ps)(to, v); }
KERNEL_INLINE void Store(double* to, Doubles v) { INTRINSIC(storeu_pd)(to, v); }
KERNEL_INLINE Floats Splat(float value) { return INTRINSIC(set1_ps)(value); }

KERNEL_INLINE Ints Bits(Floats v) { return __builtin_bit_cast(Ints, v); }
KERNEL_INLINE Floats FromBits(Ints v) { return __builtin_bit_cast(Floats, v); }
KERNEL_INLINE Floats Abs(Floats v) { return FromBits(Bits(v) & INT32_MAX); }
KERNEL_INLINE Floats SquareRoot(Floats v) { return INTRINSIC(sqrt_ps)(v); }
KERNEL_INLINE Ints Round(Floats v) { return __builtin_bit_cast(Ints, INTRINSIC(cvtps_epi32)(v)); }
KERNEL_INLINE Floats ToFloats(Ints v) { return __builtin_convertvector(v, Floats); }
KERNEL_INLINE Floats ZeroUnlessFinite(Floats v) { return FromBits(Bits(v) & (Abs(v) <= __FLT_MAX__)); }

// Both give `b` where either is NaN.
KERNEL_INLINE Floats Smaller(Floats a, Floats b) { return INTRINSIC(min_ps)(a, b); }
KERNEL_INLINE Floats Larger(Floats a, Floats b) { return INTRINSIC(max_ps)(a, b); }

// Within each quad, from a0 a1 a2 a3 and b0 b1 b2 b3:
KERNEL_INLINE Floats Evens(Floats a, Floats b) { return INTRINSIC(shuffle_ps)(a, b, 0x88); } // a0 a2 b0 b2
KERNEL_INLINE Floats Odds(Floats a, Floats b) { return INTRINSIC(shuffle_ps)(a, b, 0xDD); }  // a1 a3 b1 b3
KERNEL_INLINE Floats ZipLow(Floats a, Floats b) { return INTRINSIC(unpacklo_ps)(a, b); }     // a0 b0 a1 b1
KERNEL_INLINE Floats ZipHigh(Floats a, Floats b) { return INTRINSIC(unpackhi_ps)(a, b); }    // a2 b2 a3 b3
KERNEL_INLINE Floats SwapPairs(Floats a) { return INTRINSIC(shuffle_ps)(a, a, 0xB1); }       // a1 a0 a3 a2
KERNEL_INLINE Floats RepeatEvens(Floats a) { return INTRINSIC(shuffle_ps)(a, a, 0xA0); }     // a0 a0 a2 a2
KERNEL_INLINE Floats RepeatOdds(Floats a) { return INTRINSIC(shuffle_ps)(a, a, 0xF5); }      // a1 a1 a3 a3
KERNEL_INLINE Floats NegateOdds(Floats a) { return FromBits(Bits(a) ^ Bits(ZipLow(Floats{}, Splat(-0.0f)))); }

// LoadQuads and StoreQuads move a vector whose quads lie `stride` floats apart.
#ifdef __AVX2__
KERNEL_INLINE Floats LoadQuads(const float* from, size_t stride) { return _mm256_loadu2_m128(from + stride, from); }
KERNEL_INLINE void StoreQuads(float* to, size_t stride, Floats v) { _mm256_storeu2_m128(to + stride, to, v); }
KERNEL_INLINE Floats ReversePairs(Floats v) { return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0x1B)); }
KERNEL_INLINE Doubles Widen(Quad v) { return _mm256_cvtps_pd(v); }
KERNEL_INLINE Quad Narrow(Doubles v) { return _mm256_cvtpd_ps(v); }
#else
KERNEL_INLINE Floats LoadQuads(const float* from, size_t /*stride*/) { return Load(from); }
KERNEL_INLINE void StoreQuads(float* to, size_t /*stride*/, Floats v) { Store(to, v); }
KERNEL_INLINE Floats ReversePairs(Floats v) { return _mm_shuffle_ps(v, v, 0x4E); }
KERNEL_INLINE Doubles Widen(Quad v) { return _mm_cvtps_pd(v); }
KERNEL_INLINE Quad Narrow(Doubles v) { return _mm_cvtpd_ps(v); }
#endif
// clang-format on

#undef INTRINSIC

/// Transposes the 4 x 4 matrix in each quad of the rows.
KERNEL_INLINE void Transpose(Floats (&rows)[4])
{
    const Floats low02 = ZipLow(rows[0], rows[2]), high02 = ZipHigh(rows[0], rows[2]);
    const Floats low13 = ZipLow(rows[1], rows[3]), high13 = ZipHigh(rows[1], rows[3]);
    rows[0] = ZipLow(low02, low13);
    rows[1] = ZipHigh(low02, low13);
    rows[2] = ZipLow(high02, high13);
    rows[3] = ZipHigh(high02, high13);
}

/// The first and the second members of `kLanes` pairs, such as complex numbers or stereo frames.
struct Pairs {
    Floats first, second;
};

KERNEL_INLINE Pairs LoadPairs(const float* from)
{
    const Floats a = LoadQuads(from, 8), b = LoadQuads(from + 4, 8);
    return {Evens(a, b), Odds(a, b)};
}

KERNEL_INLINE void StorePairs(float* to, Floats first, Floats second)
{
    StoreQuads(to, 8, ZipLow(first, second));
    StoreQuads(to + 4, 8, ZipHigh(first, second));
}

/// For the end of an array: fewer than `kLanes` values, padded with zeros.
inline Floats LoadSome(const float* from, size_t count)
{
    Floats v{};
    for (size_t i = 0; i < count; ++i)
        v[i] = from[i];
    return v;
}

inline void StoreSome(float* to, size_t count, Floats v)
{
    for (size_t i = 0; i < count; ++i)
        to[i] = v[i];
}

/// out[i] = operation(inputs[i]...). The last few values take the same arithmetic as all others.
template <class Operation, class... Inputs>
KERNEL_INLINE void Map(float* out, size_t count, Operation operation, Inputs... inputs)
{
    size_t i = 0;
#pragma GCC unroll 2
    for (; i + kLanes <= count; i += kLanes)
        Store(out + i, operation(Load(inputs + i)...));
    if (i < count)
        StoreSome(out + i, count - i, operation(LoadSome(inputs + i, count - i)...));
}

} // namespace SignalPrimitives::KERNEL_SET
