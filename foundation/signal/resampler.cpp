#include "foundation/signal/resampler.h"

#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace SignalPrimitives {
namespace {

constexpr std::size_t kPoints = 6;
constexpr std::size_t kPointsBefore = 2;

using Weights = std::array<float, kPoints>;

/// The Lagrange basis polynomials over the nodes -2 to 3, at x between 0 and 1, times `gain`.
Weights WeightsAt(double x, double gain)
{
    const double a = x + 2, b = x + 1, d = x - 1, e = x - 2, f = x - 3;
    const double ab = a * b * gain, xd = x * d, ef = e * f;
    return {static_cast<float>(b * gain * xd * ef / -120), static_cast<float>(a * gain * xd * ef / 24),
            static_cast<float>(ab * d * ef / -12),         static_cast<float>(ab * x * ef / 12),
            static_cast<float>(ab * xd * f / -24),         static_cast<float>(ab * xd * e / 120)};
}

/// The value between the source samples `index` and `index` + 1.
float Interpolate(std::span<const float> source, std::size_t index, const Weights& w)
{
    if (index >= kPointsBefore && index - kPointsBefore + kPoints <= source.size()) [[likely]] {
        const float* s = source.data() + index - kPointsBefore;
        return (w[0] * s[0] + w[1] * s[1]) + (w[2] * s[2] + w[3] * s[3]) + (w[4] * s[4] + w[5] * s[5]);
    }
    float sum = 0;
    for (std::size_t k = 0; k < kPoints; ++k) {
        if (index + k >= kPointsBefore && index + k - kPointsBefore < source.size())
            sum += w[k] * source[index + k - kPointsBefore];
    }
    return sum;
}

} // namespace

void ResampleCurve(std::span<const float> source, std::uint32_t sourceRate, std::span<float> destination,
                   std::uint32_t destinationRate, std::uint64_t first)
{
    if (sourceRate == 0 || destinationRate == 0) {
        Zero(destination);
        return;
    }

    // Every `period` outputs the position has moved on by `advance` whole samples, so they can share their weights.
    const std::uint32_t divisor = std::gcd(sourceRate, destinationRate);
    const std::size_t period = destinationRate / divisor;
    const std::size_t advance = sourceRate / divisor;
    const double gain = static_cast<double>(sourceRate) / destinationRate;

    // A tile is visited once for each phase: short enough to stay in the cache, long enough to pay for the weights.
    const std::size_t tile = period * std::max<std::size_t>(32, 2048 / period);
    for (std::size_t start = 0; start < destination.size(); start += tile) {
        const std::size_t end = std::min(start + tile, destination.size());
        for (std::size_t phase = start; phase < std::min(start + period, end); ++phase) {
            const std::uint64_t position = (first + phase) * advance;
            const Weights weights =
                WeightsAt(static_cast<double>(position % period) / static_cast<double>(period), gain);
            for (std::size_t i = phase, index = position / period; i < end; i += period, index += advance)
                destination[i] = Interpolate(source, index, weights);
        }
    }
}

} // namespace SignalPrimitives
