/*
 * Checks resampling against Lagrange interpolation written out in double precision, and gain
 * curves against values worked out by hand. ResamplingError does one whole comparison with buffers
 * of its own, which lets many of them run on separate threads.
 */
#include "foundation/signal/gain_curve.h"
#include "foundation/signal/resampler.h"
#include "tests/foundation/signal/kernel_fixture.h"

#include <future>
#include <limits>

namespace {

using namespace SignalPrimitives;
using namespace Testing;

/// Lagrange's formula over the six samples around `position`.
double Lagrange(const Floats& source, double position)
{
    // The position falls between the third and fourth of the six nodes: 10.5 uses samples 8 to 13.
    const int first = static_cast<int>(position) - 2;
    double sum = 0;
    // Samples beyond either end count as zero. Their terms are skipped, but the product below
    // still runs over all six nodes, so the weights of the others do not change.
    for (int k = std::max(first, 0); k < first + 6 && k < std::ssize(source); ++k) {
        double term = source[k];
        for (int j = first; j < first + 6; ++j)
            term *= j == k ? 1 : (position - j) / (k - j);
        sum += term;
    }
    return sum;
}

/// From output sample `first` on, as a long response is resampled a piece at a time.
double ResamplingError(std::size_t length, std::uint32_t from, std::uint32_t to, std::size_t first)
{
    const Floats source = Noise(length, from);
    // The 20 extra samples reach past the end of the source, where zeros must replace the 9s.
    Floats out(length * to / from + 20, 9);
    ResampleCurve(source, from, out, to, first);
    Doubles expected(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        expected[i] = Lagrange(source, static_cast<double>(i + first) / to * from) * from / to;
    return RelativeError(out, expected);
}

TEST(Resampler, JobsFollowLagrangesFormulaEvenAtTheSameTime)
{
    std::vector<std::future<double>> errors;
    // 48000 and 48001 share no factor, so the fractional position takes a very long time to
    // repeat.
    for (const std::uint32_t rate : {8000, 44100, 48000, 48001, 192000}) {
        for (const std::size_t length : {0, 1, 5, 12000}) {
            for (const std::size_t first : {0, 1, 2047})
                errors.push_back(std::async(std::launch::async, ResamplingError, length, 48000, rate, first));
        }
    }
    // For a failing index i, the rate is entry i / 12, the length entry i / 3 % 4 and the start
    // entry i % 3.
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_LT(errors[i].get(), 2e-7) << i;
}

TEST(Resampler, EqualRatesCopyAndARateOfZeroSilences)
{
    const Floats source = Noise(50, 1);
    Floats out(50);
    ResampleCurve(source, 44100, out, 44100);
    EXPECT_EQ(out, source);
    // `out` still holds the copied source, so the zeros must really be written.
    ResampleCurve(source, 44100, out, 0);
    EXPECT_EQ(out, Floats(50));
}

TEST(GainCurve, PassesThroughItsPointsWithTheirSlopes)
{
    // Halfway along a segment, a Hermite cubic is the mean of its ends plus width / 8 times the slopes' difference.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The values fit a curve that meets 0 dB at bins -1 and 65, just outside the array, and takes
    // the slope at a point from its two neighbours. At bin 30 that is (12 + 4) / 40 = 0.4, so bin
    // 20 gets -2 + 20 / 8 * (0 - 0.4) = -3. With `flat` the slopes are 0 and the plain mean of -2
    // remains. Points may come unsorted, repeated or outside the array.
    const struct {
        std::vector<GainPoint> points;
        bool flat;
        std::vector<std::pair<std::size_t, double>> gainsDbAtBin;
    } cases[] = {
        {{}, false, {{0, 0}, {64, 0}}},
        {{{11, 6}}, false, {{2, 0.9375}, {5, 3}, {11, 6}, {38, 3}}},
        {{{50, 12}, {10, -4}, {30, 0}}, false, {{10, -4}, {20, -3}, {30, 0}, {40, 7}, {50, 12}}},
        {{{50, 12}, {10, -4}, {30, 0}}, true, {{20, -2}, {40, 6}}},
        {{{-20, 2}, {100, 8}}, false, {{40, 5}}},
        {{{11, 6}, {11, 6}, {11, 6}, {kInfinity, 0}}, false, {{5, 3}, {11, 6}, {64, 6}}},
    };
    for (const auto& test : cases) {
        std::vector<GainPoint> points = test.points;
        Floats curve(65, 99);
        InterpolateGainCurve(points, curve, test.flat);
        for (const auto& [bin, gainDb] : test.gainsDbAtBin)
            EXPECT_NEAR(curve[bin], gainDb, 1e-5) << "case " << &test - cases << ", bin " << bin;
    }
}

} // namespace
