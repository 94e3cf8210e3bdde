/*
 * Checks the arithmetic on packed spectra, where the first two floats are separate real bins and
 * the rest are complex pairs. AddProduct is the double-precision reference for single products,
 * for sums over partitions and for sums prepared ahead. The mapping between packed floats and bins
 * is checked for powers and gains.
 */
#include "foundation/signal/spectrum.h"
#include "tests/foundation/signal/kernel_fixture.h"

#include <complex>

namespace {

using namespace SignalPrimitives;
using namespace Testing;

// Size 2 consists of the special first pair alone. 22 is no multiple of 4 or 8 and leaves a
// remainder for vector code.
constexpr std::size_t kSizes[] = {2, 4, 8, 22, 1024};

// Adds to `sum` instead of replacing it, so the caller chooses the starting value: zeros for a
// plain product, ones where the tested function adds to existing data.
void AddProduct(const Floats& a, const Floats& b, Doubles& sum)
{
    // Multiplying the first pair as one complex number would mix two unrelated bins.
    sum[0] += double{a[0]} * b[0];
    sum[1] += double{a[1]} * b[1];
    for (std::size_t i = 2; i < sum.size(); i += 2) {
        const auto product = std::complex<double>(a[i], a[i + 1]) * std::complex<double>(b[i], b[i + 1]);
        sum[i] += product.real();
        sum[i + 1] += product.imag();
    }
}

KERNEL_SUITE(Spectrum);

TEST_P(Spectrum, ProductsAreComplexExceptInTheFirstPair)
{
    for (const std::size_t size : kSizes) {
        const Floats a = Noise(size, 1), b = Noise(size, 2);
        Doubles expected(size);
        Floats out = a;
        MultiplyPacked(out, b, out);
        AddProduct(a, b, expected);
        EXPECT_LT(RelativeError(out, expected), 2e-7) << size;
    }
}

TEST_P(Spectrum, ConvolutionSumsAnyNumberOfPartitions)
{
    for (const std::size_t size : kSizes) {
        for (const unsigned partitions : {0, 1, 3, 4, 9, 188}) {
            std::vector<Floats> inputs, filters;
            Doubles expected(size);
            for (unsigned k = 0; k < partitions; ++k) {
                inputs.push_back(Noise(size, 2 * k));
                filters.push_back(Noise(size, 2 * k + 1));
                AddProduct(inputs[k], filters[k], expected);
            }
            // The 9s must be overwritten, even with 0 partitions, where the result is all zeros.
            Floats out(size, 9);
            ConvolvePacked(PointersTo(inputs), PointersTo(filters), out);
            EXPECT_LT(RelativeError(out, expected), 1e-6) << partitions << " partitions of " << size;
        }
    }
}

TEST_P(Spectrum, ConvolutionAheadAddsToEachComingBlock)
{
    constexpr unsigned kPartitions = 6;
    for (const std::size_t size : kSizes) {
        // ConvolveAhead adds to its outputs, so the sums start at 1 and so does the expectation.
        std::vector<Floats> inputs, sums(kBlocksAhead, Floats(size, 1));
        while (inputs.size() < kPartitions + kBlocksAhead - 1)
            inputs.push_back(Noise(size, inputs.size()));
        // The last six inputs serve as filters in reverse order: with four blocks ahead there are
        // 9 inputs, and filter 0 equals input 8.
        std::vector<Floats> filters(inputs.rbegin(), inputs.rbegin() + kPartitions);
        ConvolveAhead(PointersTo(inputs), PointersTo(filters),
                      std::array{sums[0].data(), sums[1].data(), sums[2].data(), sums[3].data()}, size);
        for (std::size_t block = 0; block < kBlocksAhead; ++block) {
            Doubles expected(size, 1);
            // Each later block starts one input earlier: block 0 pairs filters 0 to 5 with inputs
            // 3 to 8, block 3 pairs them with inputs 0 to 5.
            for (unsigned k = 0; k < kPartitions; ++k)
                AddProduct(inputs[k + kBlocksAhead - 1 - block], filters[k], expected);
            EXPECT_LT(RelativeError(sums[block], expected), 1e-6) << "block " << block << " of " << size;
        }
    }
}

TEST_P(Spectrum, PowersAndGainsMapBetweenBinsAndThePackedLayout)
{
    for (const std::size_t size : kSizes) {
        const Floats original = Noise(size, 1);
        // The bin that a packed float belongs to. For size 8, floats 0 to 7 map to bins 0, 4, 1,
        // 1, 2, 2, 3, 3.
        const auto binOf = [&](std::size_t i) { return i == 1 ? size / 2 : i / 2; };
        Floats powers = original, gains = original;
        PowerSpectrum(powers, powers);
        // The powers take one float per bin, size / 2 + 1 in all; what lies behind them in the
        // shared buffer is left over from the input.
        powers.resize(size / 2 + 1);
        ExpandGainsToPerm(gains);

        Doubles expected(powers.size());
        for (std::size_t i = 0; i < size; ++i) {
            // Real and imaginary parts share a bin and add up there, while bins 0 and size / 2
            // receive a single square.
            expected[binOf(i)] += double{original[i]} * original[i];
            ASSERT_EQ(gains[i], original[binOf(i)]) << i << " of " << size;
        }
        EXPECT_LT(RelativeError(powers, expected), 2e-7) << size;
    }
}

} // namespace
