/*
 * Hands packed spectra to the routines of Kernels() as raw pointers once the empty cases are
 * settled, with a single product run as a convolution of one partition.
 */
#include "foundation/signal/spectrum.h"

#include "foundation/signal/kernels/kernel_table.h"
#include "foundation/signal/vector_ops.h"

namespace SignalPrimitives {

void MultiplyPacked(std::span<const float> a, std::span<const float> b, std::span<float> out)
{
    const float* const factors[] = {Front(a, out.size()), Front(b, out.size())};
    ConvolvePacked({&factors[0], 1}, {&factors[1], 1}, out);
}

void ConvolvePacked(std::span<const float* const> inputs, std::span<const float* const> filters, std::span<float> out)
{
    float* const output = out.data();
    if (inputs.empty() || out.empty())
        Zero(out);
    else
        Kernels().convolvePacked(inputs.data(), Front(filters, inputs.size()), inputs.size(), false, &output,
                                 out.size());
}

// Three filters need six inputs: the first block pairs filters[0] with inputs[3] and filters[2]
// with inputs[5]. Without filters the sums stay as they are.
void ConvolveAhead(std::span<const float* const> inputs, std::span<const float* const> filters,
                   std::span<float* const, kBlocksAhead> sums, std::size_t length)
{
    if (!filters.empty() && length != 0)
        Kernels().convolveAhead(Front(inputs, filters.size() + kBlocksAhead - 1), filters.data(), filters.size(), true,
                                sums.data(), length);
}

void PowerSpectrum(std::span<const float> packed, std::span<float> outBins)
{
    // An empty spectrum would still ask for 0 / 2 + 1 = 1 bin.
    if (!packed.empty())
        Kernels().powerSpectrum(packed.data(), Front(outBins, packed.size() / 2 + 1), packed.size());
}

// For n = 8 the gains g0 to g4 become g0, g4, g1, g1, g2, g2, g3, g3.
void ExpandGainsToPerm(std::span<float> gains)
{
    if (!gains.empty())
        Kernels().expandGains(gains.data(), gains.size());
}

} // namespace SignalPrimitives
