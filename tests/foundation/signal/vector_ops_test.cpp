/*
 * Holds the vector kernels against scalar formulas in double precision, over lengths, alignments
 * and extreme values that vector code tends to get wrong. Decibel conversion, the sliding minimum
 * and the denormal guard are tested here too, on the same instruction sets. Much of it runs in
 * place or into buffers filled beforehand, so that writes outside the range and missing writes
 * both show.
 */
#include "foundation/signal/decibels.h"
#include "foundation/signal/denormals.h"
#include "foundation/signal/sliding_minimum.h"
#include "foundation/signal/vector_ops.h"
#include "tests/foundation/signal/kernel_fixture.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

using namespace SignalPrimitives;
using namespace Testing;
using In = std::span<const float>;
using Out = std::span<float>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Lengths at and around multiples of 4 and 8 floats, the widths of SSE and AVX registers. 45 = 32
// + 8 + 4 + 1 leaves a remainder at each of these steps, and 0 must touch nothing.
constexpr std::size_t kLengths[] = {0, 1, 3, 4, 7, 8, 9, 31, 32, 45, 513};

KERNEL_SUITE(VectorOps);

TEST_P(VectorOps, ElementWiseOperationsFollowTheirFormulasAtAnyLengthAndInPlace)
{
    using D = double;
    // Each row pairs a kernel with its formula for one element. `old` is what the output held
    // before, which matters to the kernels that add to it or blend with it. Divide, Sqrt and Pow
    // take their divisor or base from `b`, whose noise stays between 0.25 and 2.
    const struct {
        const char* name;
        std::function<void(In a, In b, Out out)> run;
        double (*formula)(D a, D b, D old);
    } cases[] = {
        {"Copy", [](In a, In, Out out) { Copy(a, out); }, [](D a, D, D) { return a; }},
        {"Zero", [](In, In, Out out) { Zero(out); }, [](D, D, D) { return 0.0; }},
        {"Add", Add, [](D a, D b, D) { return a + b; }},
        {"Subtract", Subtract, [](D a, D b, D) { return a - b; }},
        {"Multiply", Multiply, [](D a, D b, D) { return a * b; }},
        {"Divide", Divide, [](D a, D b, D) { return a / b; }},
        {"Min", Min, [](D a, D b, D) { return std::min(a, b); }},
        {"MultiplyAdd", MultiplyAdd, [](D a, D b, D old) { return old + a * b; }},
        {"Magnitude", Magnitude, [](D a, D b, D) { return std::hypot(a, b); }},
        {"Sqrt", [](In, In b, Out out) { Sqrt(b, out); }, [](D, D b, D) { return std::sqrt(b); }},
        {"Scale", [](In a, In, Out out) { Scale(a, 3, out); }, [](D a, D, D) { return 3 * a; }},
        {"ScaleAndOffset", [](In a, In, Out out) { ScaleAndOffset(a, 3, 2, out); },
         [](D a, D, D) { return 3 * a + 2; }},
        {"WeightedSum", [](In a, In b, Out out) { WeightedSum(a, 2, b, -1, out); },
         [](D a, D b, D) { return 2 * a - b; }},
        {"Polynomial",
         [](In a, In, Out out) {
             // Coefficients run from the constant term upwards: 1 - a / 2 + a * a / 4.
             Polynomial(a, Floats{1, -0.5, 0.25}, out);
         },
         [](D a, D, D) { return 1 - a / 2 + a * a / 4; }},
        {"Clamp", [](In a, In, Out out) { Clamp(a, 0, 0.5, out); }, [](D a, D, D) { return std::clamp(a, 0., .5); }},
        {"AddScaled", [](In a, In, Out out) { AddScaled(a, 3, out); }, [](D a, D, D old) { return old + 3 * a; }},
        {"Smooth", [](In, In b, Out out) { Smooth(b, 0.25, out); }, [](D, D b, D old) { return .75 * old + .25 * b; }},
        {"Pow", [](In, In b, Out out) { Pow(b, 0.7f, out); }, [](D, D b, D) { return std::pow(b, 0.7); }},
    };
    for (const auto& test : cases) {
        for (const std::size_t length : kLengths) {
            for (const bool inPlace : {false, true}) {
                // One value on either side misaligns the arrays, and must stay as it is.
                const Floats a = Noise(length + 2, 1), b = Noise(length + 2, 2, 0.25, 2);
                // In place the output starts out as `a`, so the old value in the formula is the
                // input itself.
                const Floats old = inPlace ? a : Noise(length + 2, 3);
                Floats out = old;
                // The inputs reach one element further than the output, whose length alone decides
                // how much is processed.
                test.run(In(inPlace ? out : a).subspan(1), In(b).subspan(1), Out(out).subspan(1, length));
                for (std::size_t i = 0; i < out.size(); ++i) {
                    // The first and last elements lie outside the output span and must keep their
                    // old value. For length 0 that is true of both elements.
                    const double expected = i == 0 || i > length ? old[i] : test.formula(a[i], b[i], old[i]);
                    ASSERT_NEAR(out[i], expected, 1e-6) << test.name << " at " << i << " of " << length;
                }
            }
        }
    }
}

TEST_P(VectorOps, ARampedGainReachesItsEndAtTheLastElement)
{
    for (const std::size_t length : {1u, 7u, 512u}) {
        const Floats in = Noise(length, 1), old = Noise(length, 2);
        Floats scaled(length), added = old;
        ScaleRamped(in, 2, -1, scaled);
        AddScaledRamped(in, 2, -1, added);
        for (std::size_t i = 0; i < length; ++i) {
            // t ends at exactly 1 and never starts at 0, so a single element gets the final gain
            // at once.
            const double t = static_cast<double>(i + 1) / static_cast<double>(length);
            // The gain follows the smooth step t * t * (3 - 2 * t) from 2 down to -1. Halfway, at
            // t = 0.5, it is 2 - 3 * 0.5 = 0.5.
            const double gain = 2 - 3 * t * t * (3 - 2 * t);
            ASSERT_NEAR(scaled[i], in[i] * gain, 1e-6) << i << " of " << length;
            ASSERT_NEAR(added[i], old[i] + in[i] * gain, 1e-6) << i << " of " << length;
        }
    }
}

TEST_P(VectorOps, ReductionsSeeEveryValue)
{
    for (const std::size_t length : kLengths) {
        Floats in = Noise(length, 1);
        const Floats window = Noise(length, 2);
        double sum = 0, squares = 0, windowed = 0;
        for (std::size_t i = 0; i < length; ++i) {
            sum += in[i];
            squares += in[i] * in[i];
            windowed += std::pow(in[i] * window[i], 2);
        }
        EXPECT_NEAR(Sum(in), sum, 1e-4);
        EXPECT_NEAR(SumOfSquares(in), squares, 1e-4);
        EXPECT_NEAR(WindowedEnergy(in, window), windowed, 1e-4);

        // Puts the peak at every position in turn, so that no lane or remainder is left out. It is
        // negative to test the absolute value, and for odd positions the rest is NaN, which must
        // neither win nor spread.
        for (std::size_t peak = 0; peak < length; ++peak) {
            std::ranges::fill(in, peak % 2 ? kNaN : 1);
            in[peak] = -2;
            ASSERT_EQ(MaxAbs(in), 2) << peak << " of " << length;
        }
    }
}

TEST_P(VectorOps, ElementaryFunctionsAreAccurateOverTheirRange)
{
    // The range keeps the results normal floats: exp(-86) is about 4.5e-38 and exp(87) about 6e37.
    // The sine gets the same values as angles, many turns away from zero.
    const Floats exponents = Noise(20001, 1, -86, 87), x = Noise(20001, 2), y = Noise(20001, 3);
    Floats powers(x.size()), logs(x.size()), sines(x.size()), angles(x.size());
    Exp(exponents, powers);
    Log(powers, logs);
    Sin(exponents, sines);
    Atan2(y, x, angles);
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(powers[i] / std::exp(double{exponents[i]}), 1, 3e-7) << exponents[i];
        // Compared with the logarithm of the rounded power, not with the exponent, so the error of
        // Exp is not charged to Log.
        ASSERT_NEAR(logs[i] / std::log(double{powers[i]}), 1, 4e-7) << powers[i];
        // Absolute, since a relative bound would be too strict where the sine crosses zero.
        ASSERT_NEAR(sines[i], std::sin(double{exponents[i]}), 5e-7) << exponents[i];
        ASSERT_NEAR(angles[i], std::atan2(double{y[i]}, double{x[i]}), 5e-7) << x[i] << ", " << y[i];
    }
}

TEST_P(VectorOps, ExtremeValuesLeaveNothingInfiniteBehind)
{
    // 1e-44 is denormal, and 3e38 lies just below the largest float. The checks below refer to
    // these by index, so the order matters.
    const Floats extremes = {0, -1, 1e-44f, 3e38f, kInfinity, -kInfinity, kNaN};
    Floats out(extremes.size());
    const auto finite = [&] { return std::ranges::all_of(out, [](float value) { return std::isfinite(value); }); };

    Log(extremes, out);
    EXPECT_TRUE(finite());
    Exp(extremes, out);
    EXPECT_TRUE(finite());
    // Element 5 is minus infinity, whose exponential is exactly 0.
    EXPECT_EQ(out[5], 0);
    Sin(extremes, out);
    EXPECT_TRUE(finite());
    Atan2(extremes, extremes, out);
    EXPECT_TRUE(finite());
    EXPECT_EQ(out[0], 0);
    // Blends into what Atan2 left in `out`. Those values are finite, so a bad result could only
    // come from the new input.
    Smooth(extremes, 0.5, out);
    EXPECT_TRUE(finite());
    Clamp(extremes, 0, 1, out);
    EXPECT_TRUE(finite());
    // Anything to the power 0 is 1, even NaN, as with std::pow.
    Pow(extremes, 0, out);
    EXPECT_EQ(out, Floats(out.size(), 1));
}

TEST_P(VectorOps, FramesAreSpreadAndGatheredHoweverTheyAreCut)
{
    constexpr std::size_t kFrames = 61;
    for (std::size_t channelCount = 1; channelCount <= 10; ++channelCount) {
        Floats frames = Noise(kFrames * channelCount, 1), clean = frames;
        for (std::size_t i = 0; i < frames.size(); i += 7) {
            // Plants NaN at odd and minus infinity at even positions; Deinterleave has to turn
            // both into 0.
            frames[i] = i % 2 ? kNaN : -kInfinity;
            clean[i] = 0;
        }
        // Cuts the 61 frames into two pieces of varying length. With 0 the first piece is empty,
        // and with 59 the second has just 2 frames.
        for (const std::size_t cut : {0, 5, 16, 59}) {
            std::vector<Floats> channels(channelCount, Floats(kFrames, 9));
            const std::vector<float*> pointers = PointersTo(channels);
            // The later piece goes first, so neither call can rely on the other. The frame pointer
            // is advanced by the caller, while the channel pointers stay at their start and take
            // the offset as an argument.
            Deinterleave(&frames[cut * channelCount], pointers, cut, kFrames - cut);
            Deinterleave(frames.data(), pointers, 0, cut);
            for (std::size_t i = 0; i < frames.size(); ++i)
                ASSERT_EQ(channels[i % channelCount][i / channelCount], clean[i]) << channelCount << " channels";

            Floats gathered(frames.size(), 9);
            Interleave(pointers, cut, kFrames - cut, &gathered[cut * channelCount]);
            Interleave(pointers, 0, cut, gathered.data());
            ASSERT_EQ(gathered, clean) << channelCount << " channels";
        }
    }
}

TEST_P(VectorOps, DecibelsConvertAndStopAtTheFloor)
{
    Floats values = {-20, 0, 40};
    DbToLinear(values, values);
    EXPECT_NEAR(values[0], 0.1, 1e-7);
    // 0 dB has to give exactly 1, so that unity gain leaves a signal untouched.
    EXPECT_EQ(values[1], 1);
    EXPECT_NEAR(values[2], 100, 1e-4);

    // The floor corresponds to float's epsilon, 2^-23, or about -138.47 dB. The next line asks for
    // slightly less and must get a true 0.
    EXPECT_NEAR(DbToLinearFloored(kLevelFloorDb) / std::numeric_limits<float>::epsilon(), 1, 1e-5);
    EXPECT_EQ(DbToLinearFloored(-138.48f), 0);
    // Powers use 10 * log10, so 0.01 is -20 dB. A power of 0 gives the floor, not minus infinity.
    EXPECT_FLOAT_EQ(PowerToDbFloored(0.01f), -20);
    EXPECT_EQ(PowerToDbFloored(0), kLevelFloorDb);
}

TEST_P(VectorOps, SlidingMinimumEqualsASearchOfEveryWindow)
{
    constexpr std::size_t kLength = 37, kMaxWindow = 12;
    CSlidingMinimum sliding(kLength, kMaxWindow);
    unsigned seed = 0;
    // Windows grow and shrink from one round to the next, up to the maximum of 12, so anything
    // left over from the previous size after Restart would show.
    for (const std::size_t window : {12, 1, 2, 3, 11, 4, 5}) {
        sliding.Restart(window);
        std::vector<Floats> series;
        while (series.size() < 4 * window + 1) {
            // The minimum is taken per element across successive arrays, not along one array. It
            // starts from the newest array.
            Floats expected = series.emplace_back(Noise(kLength, ++seed)), minimum(kLength);
            sliding.Push(series.back(), minimum);
            // Until enough arrays have been pushed, the window covers just those that exist.
            for (const Floats& values : std::span(series).last(std::min(window, series.size())))
                std::ranges::transform(values, expected, expected.begin(), std::ranges::min);
            ASSERT_EQ(minimum, expected) << "step " << series.size() << ", window " << window;
        }
    }
}

TEST_P(VectorOps, DenormalsAreFlushedOnlyUnderTheGuard)
{
    const Floats tiny = {1e-30f};
    Floats guarded(1), after(1);
    {
        const CFlushDenormals guard;
        // 1e-30 * 1e-10 = 1e-40, below the smallest normal float of about 1.2e-38 but still
        // representable as a denormal.
        Scale(tiny, 1e-10f, guarded);
    }
    // The guard's scope has ended, so the same product must survive again: the destructor has to
    // restore the previous mode.
    Scale(tiny, 1e-10f, after);
    EXPECT_EQ(guarded[0], 0);
    EXPECT_GT(after[0], 0);
}

} // namespace
