// FFT kernels: Stockham's self-sorting algorithm, by decimation in frequency with radix 8 and 4.
//
// A pass splits `stride` interleaved transforms of `length` points into radix times as many shorter ones. The first
// has stride 1 and runs neighbouring butterflies side by side; the others run neighbouring transforms side by side,
// and need no shuffles at all. An inverse transform is a forward one with real and imaginary parts exchanged.
#pragma once

#include "foundation/signal/kernels/kernel_table.h"
#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

struct Complex {
    Floats re, im;
};

// clang-format off
KERNEL_INLINE Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
KERNEL_INLINE Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
KERNEL_INLINE Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
KERNEL_INLINE Complex operator*(Complex a, float b) { return {a.re * b, a.im * b}; }
KERNEL_INLINE Complex PlusJ(Complex a, Complex b) { return {a.re - b.im, a.im + b.re}; }  // a + jb
KERNEL_INLINE Complex MinusJ(Complex a, Complex b) { return {a.re + b.im, a.im - b.re}; } // a - jb
// clang-format on

// Three layouts of complex arrays, each accessed `kLanes` points at a time.

/// Between passes: a vector of real parts, then one of imaginary parts, and so on.
struct Blocked {
    float* data;

    KERNEL_INLINE Complex Get(size_t i) const { return {Load(data + 2 * i), Load(data + 2 * i + kLanes)}; }
    KERNEL_INLINE void Put(size_t i, Complex z) const
    {
        Store(data + 2 * i, z.re);
        Store(data + 2 * i + kLanes, z.im);
    }
};

template <class Float>
struct SplitT {
    Float* re;
    Float* im;

    KERNEL_INLINE Complex Get(size_t i) const { return {Load(re + i), Load(im + i)}; }
    KERNEL_INLINE void Put(size_t i, Complex z) const
    {
        Store(re + i, z.re);
        Store(im + i, z.im);
    }
};

template <class Float, bool kExchanged>
struct InterleavedT {
    Float* data;

    KERNEL_INLINE Complex Get(size_t i) const
    {
        const Pairs z = LoadPairs(data + 2 * i);
        return kExchanged ? Complex{z.second, z.first} : Complex{z.first, z.second};
    }
    KERNEL_INLINE void Put(size_t i, Complex z) const
    {
        StorePairs(data + 2 * i, kExchanged ? z.im : z.re, kExchanged ? z.re : z.im);
    }
};

/// The transform of `kRadix` points: get(j) gives input j, put(k, z) takes output k. All are got before any is put.
template <size_t kRadix, class Get, class Put>
KERNEL_INLINE void Butterfly(Get get, Put put)
{
    const auto four = [&](Complex a, Complex b, Complex c, Complex d) __attribute__((always_inline))
    {
        constexpr size_t kStep = kRadix / 4;
        put(0, (a + c) + (b + d));
        put(2 * kStep, (a + c) - (b + d));
        put(kStep, MinusJ(a - c, b - d));
        put(3 * kStep, PlusJ(a - c, b - d));
    };
    if constexpr (kRadix == 4) {
        four(get(0), get(1), get(2), get(3));
    } else {
        Complex sums[4], differences[4];
        for (size_t j = 0; j < 4; ++j) {
            const Complex a = get(j), b = get(j + 4);
            sums[j] = a + b;
            differences[j] = a - b;
        }
        four(sums[0], sums[1], sums[2], sums[3]);

        constexpr float kHalfRoot = 0.70710678f;
        const Complex even1 = MinusJ(differences[0], differences[2]), odd1 = MinusJ(differences[1], differences[3]);
        const Complex turned1 = MinusJ(odd1, odd1) * kHalfRoot;
        put(1, even1 + turned1);
        put(5, even1 - turned1);
        const Complex even3 = PlusJ(differences[0], differences[2]), odd3 = PlusJ(differences[1], differences[3]);
        const Complex turned3 = PlusJ(odd3, odd3) * kHalfRoot;
        put(3, even3 - turned3);
        put(7, even3 + turned3);
    }
}

/// Stores four outputs, from `first` on, of `kLanes` neighbouring radix-8 butterflies of the first pass.
KERNEL_INLINE void StoreTransposed(float* to, size_t first, Floats (&rows)[4])
{
    Transpose(rows);
    to += first / kLanes * 2 * kLanes + first % kLanes;
    for (size_t j = 0; j < 4; ++j)
        StoreQuads(to + 16 * j, 16 * 4, rows[j]);
}

template <class Source>
[[gnu::flatten]] void FirstPass(Source in, float* out, size_t size, const float* twiddles)
{
    const size_t span = size / 8;
    for (size_t p = 0; p < span; p += kLanes) {
        const float* w = twiddles + p / 8 * (7 * 16) + p % 8;
        Floats re[2][4], im[2][4];
        Butterfly<8>([&](size_t j) { return in.Get(p + j * span); },
                     [&](size_t k, Complex z) {
                         if (k != 0)
                             z = z * Complex{Load(w + 16 * (k - 1)), Load(w + 16 * (k - 1) + 8)};
                         re[k / 4][k % 4] = z.re;
                         im[k / 4][k % 4] = z.im;
                     });
        for (size_t half = 0; half < 2; ++half) {
            StoreTransposed(out + 16 * p, 4 * half, re[half]);
            StoreTransposed(out + 16 * p + kLanes, 4 * half, im[half]);
        }
    }
}

/// The butterflies whose twiddles are all 1. They are the whole of the last pass, which can thus work in place.
template <size_t kRadix, class Sink>
[[gnu::flatten]] void PlainButterflies(Blocked in, Sink out, size_t span, size_t stride)
{
    for (size_t q = 0; q < stride; q += kLanes) {
        Butterfly<kRadix>([&](size_t j) { return in.Get(q + j * span); },
                          [&](size_t k, Complex z) { out.Put(q + k * stride, z); });
    }
}

template <size_t kRadix>
[[gnu::flatten]] void MiddlePass(Blocked in, Blocked out, size_t size, size_t stride, const float* twiddles)
{
    const size_t span = size / kRadix;
    PlainButterflies<kRadix>(in, out, span, stride);
    for (size_t first = stride; first < span; first += stride) {
        twiddles += 2 * (kRadix - 1);
        for (size_t q = 0; q < stride; q += kLanes) {
            Butterfly<kRadix>([&](size_t j) { return in.Get(first + q + j * span); },
                              [&](size_t k, Complex z) {
                                  if (k != 0)
                                      z = z * Complex{Splat(twiddles[2 * k - 2]), Splat(twiddles[2 * k - 1])};
                                  out.Put(kRadix * first + q + k * stride, z);
                              });
        }
    }
}

/// `spare` may be the memory of an interleaved source and sink.
template <class Source, class Sink>
void Transform(const FftPlan& plan, Source in, Sink out, Blocked work, Blocked spare)
{
    const size_t size = plan.size;
    const float* twiddles = plan.twiddles;
    FirstPass(in, work.data, size, twiddles);
    twiddles += 2 * 7 * (size / 8);

    size_t length = size / 8, stride = 8;
    while (length > 8) {
        const size_t radix = FftRadix(length);
        (radix == 8 ? MiddlePass<8> : MiddlePass<4>)(work, spare, size, stride, twiddles);
        const Blocked filled = spare;
        spare = work;
        work = filled;
        length = radix == 8 ? length / 8 : length / 4;
        stride *= radix;
        twiddles += 2 * (radix - 1) * length;
    }
    (length == 8 ? PlainButterflies<8, Sink> : PlainButterflies<4, Sink>)(work, out, stride, stride);
}

/// n real samples are transformed as n/2 complex ones. This turns that spectrum into theirs, or back (with the
/// inverse's scale), by combining the bins k and n/2 - k; in place if wanted.
template <bool kInverse>
void SplitSpectrum(const FftPlan& plan, const float* in, float* out)
{
    const size_t size = plan.size;
    const float* factors = plan.splitFactors;
    const float scale = kInverse ? 1 / static_cast<float>(size) : 1;
    const float sum = in[0] + in[1], difference = in[0] - in[1];

    for (size_t i = 0; i < size; i += kLanes) {
        const size_t low = i + 2, high = 2 * size - i - kLanes;
        const Floats a = Load(in + low) * scale;
        const Floats b = NegateOdds(ReversePairs(Load(in + high))) * scale;
        const Floats factor = Load(factors + i);
        const Floats byRe = (a - b) * RepeatEvens(factor), turned = SwapPairs(NegateOdds(a - b));
        const Floats share = kInverse ? byRe - turned * RepeatOdds(factor) : byRe + turned * RepeatOdds(factor);
        Store(out + low, b + share);
        Store(out + high, ReversePairs(NegateOdds(a - share)));
    }
    out[0] = kInverse ? sum * scale / 2 : sum;
    out[1] = kInverse ? difference * scale / 2 : difference;
}

inline void RealForward(const FftPlan& plan, const float* in, float* out, float* work)
{
    Transform(plan, InterleavedT<const float, false>{in}, InterleavedT<float, false>{out}, {work}, {out});
    SplitSpectrum<false>(plan, out, out);
}

inline void RealInverse(const FftPlan& plan, const float* in, float* out, float* work)
{
    SplitSpectrum<true>(plan, in, out);
    const InterleavedT<float, true> exchanged{out};
    Transform(plan, exchanged, exchanged, {work}, {out});
}

inline void ComplexForward(const FftPlan& plan, const float* inRe, const float* inIm, float* outRe, float* outIm,
                           float* work)
{
    Transform(plan, SplitT<const float>{inRe, inIm}, SplitT<float>{outRe, outIm}, {work}, {work + 2 * plan.size});
}

} // namespace SignalPrimitives::KERNEL_SET
