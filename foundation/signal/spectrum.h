// Operations on spectra in the packed layout of a real FFT of n points. Bins 0 and n/2 are real and share the first
// pair, so that n floats hold n/2 + 1 bins: [Re 0, Re n/2, Re 1, Im 1, Re 2, Im 2, ...].
#pragma once

#include <span>

namespace SignalPrimitives {

/// The complex product, bin by bin. `out` may be one of the factors.
void MultiplyPacked(std::span<const float> a, std::span<const float> b, std::span<float> out);

/// The sum over k of the products of inputs[k] and filters[k], all as long as `out`, which may be one of them
/// only if there is a single product: one block of a partitioned convolution. No partitions give zeros.
void ConvolvePacked(std::span<const float* const> inputs, std::span<const float* const> filters, std::span<float> out);

inline constexpr std::size_t kBlocksAhead = 4;

/// Adds to `sums` what the filters give in successive blocks, reading each spectrum once instead of once a block.
/// The inputs run from new to old, as above, and number `kBlocksAhead` - 1 more than the filters: in the last of the
/// blocks filters[0] meets inputs[0].
void ConvolveAhead(std::span<const float* const> inputs, std::span<const float* const> filters,
                   std::span<float* const, kBlocksAhead> sums, std::size_t length);

/// The squared magnitudes of the n/2 + 1 bins. `outBins` may start where `packed` does.
void PowerSpectrum(std::span<const float> packed, std::span<float> outBins);

/// Spreads the n/2 + 1 gains at the start of the n floats over all of them, so that `Multiply` by the result scales
/// each bin of a packed spectrum by its gain.
void ExpandGainsToPerm(std::span<float> gains);

} // namespace SignalPrimitives
