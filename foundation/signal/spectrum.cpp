#include "foundation/signal/spectrum.h"

#include "foundation/signal/kernels/kernel_table.h"
#include "foundation/signal/vector_ops.h"

namespace SignalPrimitives {
namespace {

void PutProduct(std::span<const float> a, std::span<const float> b, bool accumulate, std::span<float> out)
{
    const float* const factors[] = {Front(a, out.size()), Front(b, out.size())};
    if (!out.empty())
        Kernels().convolvePacked(&factors[0], &factors[1], 1, accumulate, out.data(), out.size());
}

} // namespace

void MultiplyPacked(std::span<const float> a, std::span<const float> b, std::span<float> out)
{
    PutProduct(a, b, false, out);
}

void MultiplyAddPacked(std::span<const float> a, std::span<const float> b, std::span<float> accumulator)
{
    PutProduct(a, b, true, accumulator);
}

void ConvolvePacked(std::span<const float* const> inputs, std::span<const float* const> filters, std::span<float> out)
{
    if (inputs.empty() || out.empty())
        Zero(out);
    else
        Kernels().convolvePacked(inputs.data(), Front(filters, inputs.size()), inputs.size(), false, out.data(),
                                 out.size());
}

void PowerSpectrum(std::span<const float> packed, std::span<float> outBins)
{
    if (!packed.empty())
        Kernels().powerSpectrum(packed.data(), Front(outBins, packed.size() / 2 + 1), packed.size());
}

void ExpandGainsToPerm(std::span<float> gains)
{
    if (!gains.empty())
        Kernels().expandGains(gains.data(), gains.size());
}

} // namespace SignalPrimitives
