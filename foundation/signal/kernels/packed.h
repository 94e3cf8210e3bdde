// Kernels for spectra in the packed layout.
#pragma once

#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

/// One pass over the outputs for `kCount` partitions. It gets the first pair wrong, which is not a complex number.
template <size_t kBlocks, size_t kCount>
void AddProducts(const float* const* inputs, const float* const* filters, bool accumulate, float* const* outputs,
                 size_t count)
{
    // Copies, which no store of a vector can change.
    const float *a[kCount + kBlocks - 1], *b[kCount];
    float* out[kBlocks];
    __builtin_memcpy(a, inputs, sizeof(a));
    __builtin_memcpy(b, filters, sizeof(b));
    __builtin_memcpy(out, outputs, sizeof(out));

    const auto sumAt = [&](size_t i, auto load, auto store) {
        // The products with b's real and imaginary parts are summed apart, and put together once.
        Floats byRe[kBlocks] = {}, byIm[kBlocks] = {};
        for (size_t block = 0; accumulate && block < kBlocks; ++block)
            byRe[block] = load(out[block] + i);
        for (size_t k = 0; k < kCount; ++k) {
            const Floats h = load(b[k] + i);
            for (size_t block = 0; block < kBlocks; ++block) {
                const Floats x = load(a[k + kBlocks - 1 - block] + i);
                byRe[block] += x * RepeatEvens(h);
                byIm[block] += x * RepeatOdds(h);
            }
        }
        for (size_t block = 0; block < kBlocks; ++block)
            store(out[block] + i, byRe[block] + SwapPairs(NegateOdds(byIm[block])));
    };

    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        sumAt(
            i, [](const float* from) { return Load(from); }, [](float* to, Floats v) { Store(to, v); });
    if (const size_t rest = count - i; rest != 0)
        sumAt(
            i, [rest](const float* from) { return LoadSome(from, rest); },
            [rest](float* to, Floats v) { StoreSome(to, rest, v); });
}

/// `kBlocks` successive outputs, for at least one partition and one pair. The last output is that of `inputs`, and
/// each earlier one starts an input further on.
template <size_t kBlocks>
void ConvolvePacked(const float* const* inputs, const float* const* filters, size_t partitionCount, bool accumulate,
                    float* const* outputs, size_t count)
{
    constexpr size_t kPartitionsPerPass = 4;
    float dc[kBlocks] = {}, nyquist[kBlocks] = {};
    for (size_t block = 0; accumulate && block < kBlocks; ++block) {
        dc[block] = outputs[block][0];
        nyquist[block] = outputs[block][1];
    }
    for (size_t k = 0; k < partitionCount; accumulate = true) {
        const bool full = k + kPartitionsPerPass <= partitionCount;
        const size_t first = k;
        for (; k < first + (full ? kPartitionsPerPass : 1); ++k) {
            for (size_t block = 0; block < kBlocks; ++block) {
                dc[block] += inputs[k + kBlocks - 1 - block][0] * filters[k][0];
                nyquist[block] += inputs[k + kBlocks - 1 - block][1] * filters[k][1];
            }
        }
        const auto pass = full ? AddProducts<kBlocks, kPartitionsPerPass> : AddProducts<kBlocks, 1>;
        pass(inputs + first, filters + first, accumulate, outputs, count);
    }
    for (size_t block = 0; block < kBlocks; ++block) {
        outputs[block][0] = dc[block];
        outputs[block][1] = nyquist[block];
    }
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
