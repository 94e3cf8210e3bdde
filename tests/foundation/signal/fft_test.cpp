/*
 * Compares the real and complex transforms of each supported order with a reference DFT, and their
 * inverses with the samples they started from. The Hilbert transform is held against the analytic
 * signal in the same way. Callers supply the work buffers, sized by the objects themselves, and
 * the tests also cover output written over the input.
 */
#include "foundation/signal/fft.h"
#include "foundation/signal/hilbert.h"
#include "tests/foundation/signal/kernel_fixture.h"
#include "tests/support/heap_probe.h"
#include "tests/support/reference_dft.h"

namespace {

using namespace SignalPrimitives;
using namespace Testing;

KERNEL_SUITE(Fft);

TEST_P(Fft, RealTransformsOfEveryOrderMatchTheDft)
{
    for (unsigned order = kMinFftOrder; order <= kMaxFftOrder; ++order) {
        const CRealFft fft(order);
        const Floats samples = Noise(fft.Size(), order);
        const Complexes bins = CReferenceDft(fft.Size())(Complexes(samples.begin(), samples.end()));
        Doubles expected;
        // A real spectrum is packed into as many floats as there were samples. For size 8 the
        // order is re0, re4, re1, im1, re2, im2, re3, im3.
        for (std::size_t k = 0; k < fft.Size() / 2; ++k)
            expected.insert(expected.end(), {bins[k].real(), bins[k].imag()});
        // Bin 0 of a real signal has no imaginary part, so its slot carries the purely real bin at
        // half the size.
        expected[1] = bins[fft.Size() / 2].real();

        // Allocated before the probe starts, so that it sees the transforms alone.
        Floats spectrum(fft.Size()), restored(fft.Size()), inPlace = samples, work(fft.WorkSize());
        const CHeapProbe heap;
        fft.Forward(samples, spectrum, work);
        fft.Forward(inPlace, inPlace, work);
        EXPECT_LT(RelativeError(spectrum, expected), 3e-7) << order;
        // In place must give the same floats to the last bit, not just close ones.
        EXPECT_TRUE(inPlace == spectrum) << order;

        // The inverse does its own scaling: the samples come back without a division by the size.
        fft.Inverse(spectrum, restored, work);
        fft.Inverse(inPlace, inPlace, work);
        EXPECT_LT(RelativeError(restored, samples), 4e-7) << order;
        EXPECT_TRUE(inPlace == restored) << order;
        EXPECT_EQ(heap.Calls(), 0u);
    }
}

TEST_P(Fft, ComplexTransformsOfEveryOrderMatchTheDft)
{
    for (unsigned order = kMinFftOrder; order <= kMaxFftOrder; ++order) {
        const CComplexFft fft(order);
        const Floats re = Noise(fft.Size(), 1), im = Noise(fft.Size(), 2);
        Complexes values;
        for (std::size_t i = 0; i < fft.Size(); ++i)
            values.emplace_back(re[i], im[i]);
        Doubles expectedRe, expectedIm;
        for (const std::complex<double> bin : CReferenceDft(fft.Size())(values)) {
            expectedRe.push_back(bin.real());
            expectedIm.push_back(bin.imag());
        }

        Floats outRe(fft.Size()), outIm(fft.Size()), work(fft.WorkSize());
        fft.Forward(re, im, outRe, outIm, work);
        EXPECT_LT(RelativeError(outRe, expectedRe) + RelativeError(outIm, expectedIm), 6e-7) << order;
        // The spectrum is overwritten by its own inverse, which covers the in-place case for
        // separate real and imaginary arrays.
        fft.Inverse(outRe, outIm, outRe, outIm, work);
        EXPECT_LT(RelativeError(outRe, re) + RelativeError(outIm, im), 8e-7) << order;
    }
}

TEST_P(Fft, HilbertTransformIsTheImaginaryPartOfTheAnalyticSignal)
{
    // Most of these are no powers of two; 257 and 1025 lie one past such a power.
    for (const std::size_t length : {1, 2, 3, 5, 12, 64, 257, 1025}) {
        Floats values = Noise(length, 1);
        const Complexes analytic = AnalyticSignal(Complexes(values.begin(), values.end()));

        const CHilbert hilbert(length);
        // Filled with 9 to show that the transform does not count on a zeroed work buffer.
        Floats work(hilbert.WorkSize(), 9);
        hilbert.Transform(values, values, work);
        for (std::size_t i = 0; i < length; ++i)
            ASSERT_NEAR(values[i], analytic[i].imag(), 2e-6) << i << " of " << length;
    }
}

} // namespace
