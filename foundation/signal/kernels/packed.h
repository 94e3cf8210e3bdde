// Kernels for spectra in the packed layout.
#pragma once

#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

/// One pass over the output for `kCount` partitions. It gets the first pair wrong, which is not a complex number.
template <size_t kCount>
void AddProducts(const float* const* inputs, const float* const* filters, bool accumulate, float* out, size_t count)
{
    const float* a[kCount];
    const float* b[kCount];
    for (size_t k = 0; k < kCount; ++k) {
        a[k] = inputs[k];
        b[k] = filters[k];
    }
    const auto sumAt = [&](size_t i, auto load) {
        // The products with b's real and imaginary parts are summed apart, and put together once.
        Floats byRe = accumulate ? load(out + i) : Floats{};
        Floats byIm{};
        for (size_t k = 0; k < kCount; ++k) {
            const Floats x = load(a[k] + i), h = load(b[k] + i);
            byRe += x * RepeatEvens(h);
            byIm += x * RepeatOdds(h);
        }
        return byRe + SwapPairs(NegateOdds(byIm));
    };

    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        Store(out + i, sumAt(i, [](const float* from) { return Load(from); }));
    if (const size_t rest = count - i; rest != 0)
        StoreSome(out + i, rest, sumAt(i, [rest](const float* from) { return LoadSome(from, rest); }));
}

/// For at least one partition and one pair.
inline void ConvolvePacked(const float* const* inputs, const float* const* filters, size_t partitionCount,
                           bool accumulate, float* out, size_t count)
{
    constexpr size_t kPartitionsPerPass = 4;
    float dc = accumulate ? out[0] : 0;
    float nyquist = accumulate ? out[1] : 0;
    for (size_t k = 0; k < partitionCount; accumulate = true) {
        const bool full = k + kPartitionsPerPass <= partitionCount;
        const size_t first = k;
        for (; k < first + (full ? kPartitionsPerPass : 1); ++k) {
            dc += inputs[k][0] * filters[k][0];
            nyquist += inputs[k][1] * filters[k][1];
        }
        (full ? AddProducts<kPartitionsPerPass> : AddProducts<1>)(inputs + first, filters + first, accumulate, out,
                                                                  count);
    }
    out[0] = dc;
    out[1] = nyquist;
}

inline void PowerSpectrum(const float* packed, float* bins, size_t count)
{
    const size_t half = count / 2;
    const float dc = packed[0], nyquist = packed[1];
    size_t k = 0;
    for (; k + kLanes <= half; k += kLanes) {
        const Pairs z = LoadPairs(packed + 2 * k);
        Store(bins + k, z.first * z.first + z.second * z.second);
    }
    for (; k < half; ++k)
        bins[k] = packed[2 * k] * packed[2 * k] + packed[2 * k + 1] * packed[2 * k + 1];
    bins[0] = dc * dc;
    bins[half] = nyquist * nyquist;
}

inline void ExpandGains(float* gains, size_t count)
{
    // From the top down, so that no gain is overwritten before it is read.
    size_t k = count / 2;
    const float nyquist = gains[k];
    for (; k >= kLanes; k -= kLanes) {
        const Floats v = Load(gains + k - kLanes);
        StorePairs(gains + 2 * (k - kLanes), v, v);
    }
    while (k-- > 0)
        gains[2 * k] = gains[2 * k + 1] = gains[k];
    gains[1] = nyquist;
}

} // namespace SignalPrimitives::KERNEL_SET
