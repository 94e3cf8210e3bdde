/*
 * Checks bi-quad design and the cascade that runs the taps against plain double-precision
 * arithmetic. Designed taps are measured through their transfer function, while the cascade's
 * output is held against a sample-by-sample difference equation, against other cascades or against
 * a fixed bound. The cascade works in place here and carries its delay lines from one call to the
 * next, so the order of setting taps, changing the section count and processing is part of what is
 * tested.
 */
#include "foundation/signal/biquad.h"
#include "foundation/signal/vector_ops.h"
#include "tests/foundation/signal/kernel_fixture.h"
#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <array>
#include <complex>
#include <limits>
#include <numbers>
#include <utility>

namespace {

using namespace SignalPrimitives;
using namespace Testing;
using enum BiQuadType;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kRate = 48000;

// A refused design fails the running test without stopping it, and the taps are returned all the
// same.
BiQuadTaps Design(const BiQuadParameters& parameters, double rate = kRate)
{
    BiQuadTaps taps;
    EXPECT_OK(parameters.GenTaps(rate, taps));
    return taps;
}

// Evaluates the transfer function on the unit circle, where z stands for a delay of one sample. a0
// is part of the quotient, so the taps need not be normalised. The angle is based on kRate: taps
// designed for another rate would be read at the wrong frequency.
double GainDbAt(const BiQuadTaps& t, double frequency)
{
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * frequency / kRate);
    const auto sum = [&](double c0, double c1, double c2) { return std::abs(c0 + c1 * z + c2 * z * z); };
    return 20 * std::log10(sum(t.b0, t.b1, t.b2) / sum(t.a0, t.a1, t.a2));
}

/// The difference equation, in place.
void Filter(const BiQuadTaps& t, Doubles& samples)
{
    // The delay lines start empty, so a cascade can match this only if it starts from silence too.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& sample : samples) {
        const double y = (t.b0 * sample + t.b1 * x1 + t.b2 * x2 - t.a1 * y1 - t.a2 * y2) / t.a0;
        // The unfiltered sample has to enter the delay line before the result overwrites it below.
        x2 = std::exchange(x1, sample);
        y2 = std::exchange(y1, y);
        sample = y;
    }
}

void RunMono(CBiQuadCascade& cascade, std::span<float> samples)
{
    const std::array channel = {samples.data()};
    cascade.Process(channel, channel, samples.size());
}

TEST(BiQuadDesign, EachTypeHasItsGains)
{
    // In the band pass, notch and peaking rows that end in 0, the third value acts as a width in
    // octaves: 2 octaves around 1000 Hz put the edges at 500 and 2000 Hz, where the gain is -3.01
    // dB, or half of the 12 dB for peaking. For the low pass it is the gain at the corner: 20 *
    // log10(2) = 6.02 dB. None has to pass the signal whatever its other values are, even a
    // negative frequency and a NaN.
    const struct {
        BiQuadParameters parameters;
        std::vector<std::pair<double, double>> gainsDbAtHz;
    } cases[] = {
        {{None, -5, kNaN}, {{1000, 0}}},
        {{LowPass, 1000}, {{0, 0}, {1000, -3.01}}},
        {{LowPass, 1000, 2, 0, 0}, {{1000, 6.02}}},
        {{HighPass, 1000}, {{1000, -3.01}, {24000, 0}}},
        {{BandPassSkirt, 1000, 4}, {{1000, 12.04}}},
        {{BandPass, 1000, 2, 0, 0}, {{500, -3.01}, {1000, 0}, {2000, -3.01}}},
        {{Notch, 1000, 2, 0, 0}, {{0, 0}, {500, -3.01}, {2000, -3.01}, {24000, 0}}},
        {{AllPass, 1000}, {{100, 0}, {1000, 0}, {9000, 0}}},
        {{Peaking, 1000, 2, 12, 0}, {{0, 0}, {500, 6}, {1000, 12}, {2000, 6}}},
        {{LowShelf, 1000, 1, 12, 0}, {{0, 12}, {500, 11.10}, {1000, 6}, {24000, 0}}},
        {{HighShelf, 1000, 1, -12, 0}, {{0, 0}, {500, -0.90}, {1000, -6}, {24000, -12}}},
    };
    for (const auto& test : cases) {
        const BiQuadTaps taps = Design(test.parameters);
        for (const auto& [frequency, gainDb] : test.gainsDbAtHz)
            EXPECT_NEAR(GainDbAt(taps, frequency), gainDb, 0.03) << &test - cases << " at " << frequency;
    }
}

TEST(BiQuadDesign, RefusesWhatWouldBeUnstableOrAliased)
{
    // At 48000 Hz the limit is 24000 Hz, itself excluded. 49000 and -47000 Hz both alias to 1000
    // Hz, so their sines and cosines look harmless and only a range check can catch them. A gain
    // of 1e30 dB has no finite linear value.
    const BiQuadParameters cases[] = {
        {LowPass, 0},
        {LowPass, 24000},
        {LowPass, 49000},
        {LowPass, -47000},
        {LowPass, kNaN},
        {LowPass, 1000, 0},
        {LowPass, 1000, -1},
        {LowPass, 1000, kNaN},
        {Notch, 1000, -1, 0, 0},
        {LowShelf, 1000, 50, 24, 0},
        {Peaking, 1000, 1, 1e30f},
        {Peaking, 1000, 1, kNaN},
    };
    CLogCapture log;
    for (const BiQuadParameters& parameters : cases) {
        // Distinct values in every tap show that a refusal leaves the output as it was.
        const BiQuadTaps before{1, 2, 3, 4, 5, 6};
        BiQuadTaps taps = before;
        EXPECT_TRUE(log.Reported(parameters.GenTaps(kRate, taps), Result::InvalidParameter,
                                 "BiQuad parameters out of supported range"))
            << &parameters - cases;
        EXPECT_EQ(taps, before);
        EXPECT_EQ(parameters.Validate(kRate), Result::InvalidParameter);
        log.Clear();
    }
    // An unknown type has its own message, apart from the one for values out of range.
    const BiQuadParameters unknown{BiQuadType{10}, 1000};
    EXPECT_TRUE(log.Reported(unknown.Validate(kRate), Result::InvalidParameter, "Unknown bi-quad type"));
    EXPECT_OK(BiQuadParameters{}.Validate(kRate));
}

TEST(BiQuadDesign, RoundingLeavesThePolesInsideTheUnitCircle)
{
    for (const BiQuadType type : {LowPass, Peaking, LowShelf}) {
        for (const float frequency : Noise(200, 1, 1, 30)) {
            const BiQuadTaps taps = Design({type, frequency, kButterworthQ, -12}, 384000);
            // One edge of the stability triangle. With poles this close to z = 1 the margin is
            // tiny: for a low pass at 1 Hz it is about (2 * pi / 384000)^2 = 2.7e-10, far below
            // the spacing of floats near 1, so careless rounding of the taps would close it. The
            // sum is taken in double to add no rounding of its own.
            ASSERT_LT(std::abs(taps.a1), double{taps.a0} + taps.a2) << frequency;
        }
    }
}

// TearDown calls Initialize again, so the instruction set chosen for one run does not carry over
// to later tests.
KERNEL_SUITE(BiQuadCascade);

TEST_P(BiQuadCascade, EveryChannelFollowsItsOwnTapsAcrossCalls)
{
    // An AVX register holds 8 floats, so 8 channels fill one and 11 leave a remainder of 3. With 0
    // sections the signal must come through unchanged.
    for (const std::size_t channelCount : {1, 2, 3, 8, 11}) {
        for (const std::size_t sectionCount : {0, 1, 2, 3, 5, 10}) {
            CBiQuadCascade cascade(10, channelCount);
            cascade.SetSectionCount(sectionCount);
            std::vector<Floats> channels;
            std::vector<Doubles> expected;
            for (unsigned c = 0; c < channelCount; ++c) {
                channels.push_back(Noise(700, c));
                expected.emplace_back(channels[c].begin(), channels[c].end());
                for (std::size_t s = 0; s < sectionCount; ++s) {
                    // Each channel and section gets a different frequency, so taps that end up in
                    // the wrong place show. The highest is (30 + 10) << 9 = 20480 Hz, still below
                    // the 24000 Hz limit; more channels or sections could pass it.
                    const BiQuadTaps taps = Design({Peaking, static_cast<float>((30 + c) << s), 1, s % 2 ? -9.f : 6.f});
                    cascade.SetChannelTaps(c, s, taps);
                    Filter(taps, expected[c]);
                }
            }

            std::vector<float*> pointers = PointersTo(channels);
            // The counts add up to the 700 samples of noise. An empty call in between must not
            // disturb the delay lines.
            for (const std::size_t count : {1, 0, 2, 185, 512}) {
                cascade.Process(pointers, pointers, count);
                for (float*& pointer : pointers)
                    pointer += count;
            }
            for (std::size_t c = 0; c < channelCount; ++c)
                EXPECT_LT(RelativeError(channels[c], expected[c]), 1e-7) << c << ", " << sectionCount << " sections";
        }
    }
}

TEST_P(BiQuadCascade, ALowShelfAtAHighRateAddsNoNoise)
{
    // At 31 Hz and a rate of 192000 the poles lie about a thousandth from z = 1, where rounding
    // inside the recursion is strongly amplified. The bound of 1e-7 leaves little room beyond
    // rounding the output to float.
    const BiQuadTaps taps = Design({LowShelf, 31, kButterworthQ, 12}, 192000);
    Floats samples = Noise(192000, 1);
    Doubles expected(samples.begin(), samples.end());
    Filter(taps, expected);

    CBiQuadCascade cascade(1, 1);
    cascade.SetTaps(0, taps);
    RunMono(cascade, samples);
    EXPECT_LT(RelativeError(samples, expected), 1e-7);
}

TEST_P(BiQuadCascade, NewTapsTakeOverWithoutAClickOrTheHeap)
{
    // Two shelves of 6 dB raise a constant by 12 dB: 0.25 * 3.98 = 0.995, the level expected
    // below. The 24000 samples give the first set time to settle.
    const std::vector<BiQuadTaps> before(2, Design({LowShelf, 125, kButterworthQ, 6}));
    const std::vector<BiQuadTaps> after(2, Design({LowShelf, 4000, kButterworthQ, 6}));
    Floats samples(24000, 0.25);
    CBiQuadCascade cascade(2, 1);
    cascade.SetTaps(before);
    RunMono(cascade, samples);

    // Both sets have the same gain at 0 Hz, so a constant must not even twitch.
    const CHeapProbe heap;
    cascade.SetTaps(after);
    // The first run left its output in this buffer, so the input has to be written again.
    std::ranges::fill(samples, 0.25f);
    RunMono(cascade, samples);
    EXPECT_EQ(heap.Calls(), 0u);
    for (const float sample : samples)
        ASSERT_NEAR(sample, 0.995, 0.003);
}

TEST_P(BiQuadCascade, AJumpToAFarLowerFilterDoesNotBurst)
{
    const std::pair<BiQuadParameters, BiQuadParameters> cases[] = {
        {{}, {LowPass, 20}},
        {{}, {LowShelf, 31, kButterworthQ, 12}},
        {{HighPass, 7000}, {HighPass, 40}},
        {{AllPass, 7000}, {AllPass, 100}},
        {{Peaking, 16000, 1, -12}, {Peaking, 31, 4, 6}},
        {{HighShelf, 60, 1, -12}, {HighShelf, 60, 1, 0}},
        {{LowPass, 2000}, {LowPass, 23950}},
    };
    for (const auto& [before, after] : cases) {
        // The transient depends on what the delay lines hold at the moment of the change, so one
        // noise sequence would prove little.
        for (unsigned seed = 0; seed < 20; ++seed) {
            // The section after it must not take the change for a signal either.
            CBiQuadCascade cascade(2, 1);
            cascade.SetTaps(0, Design(before));
            cascade.SetTaps(1, Design({Peaking, 31, 1, 1}));
            Floats samples = Noise(6000, seed);
            RunMono(cascade, std::span(samples).first(1000));
            cascade.SetTaps(0, Design(after));
            RunMono(cascade, std::span(samples).subspan(1000));
            ASSERT_LT(MaxAbs(samples), 3) << before.frequency << " to " << after.frequency << " Hz";
        }
    }
}

TEST_P(BiQuadCascade, FallsSilentAfterBadSamplesAndClearing)
{
    CBiQuadCascade cascade(3, 1);
    cascade.SetTaps(std::vector(3, Design({LowPass, 100})));
    // Returns whether zeros fed in after the sound and the action come out as anything but exact
    // zeros. A NaN compares unequal and so counts as ringing.
    const auto ringsAfter = [&](float level, auto action) {
        Floats sound(64, level), silence(64);
        RunMono(cascade, sound);
        action();
        RunMono(cascade, silence);
        return silence != Floats(64);
    };
    // The control case: setting the count it already has keeps the state, which proves that these
    // filters do ring after 64 samples.
    EXPECT_TRUE(ringsAfter(1, [&] { cascade.SetSectionCount(3); }));
    EXPECT_FALSE(ringsAfter(1, [&] { cascade.Clear(); }));
    // Nothing is cleared from outside here; the cascade has to drop the spoiled state by itself
    // before the next call.
    EXPECT_FALSE(ringsAfter(kNaN, [] {}));
    EXPECT_FALSE(ringsAfter(std::numeric_limits<float>::infinity(), [] {}));
}

TEST_P(BiQuadCascade, SectionsThatStayRingOnWhenTheCountChangesAndThoseThatComeInStartFromSilence)
{
    const BiQuadTaps first = Design({LowPass, 100}), second = Design({Peaking, 2000, 1, 9});
    CBiQuadCascade cascade(2, 1);
    cascade.SetTaps(0, first);
    cascade.SetTaps(1, second);
    // The first section goes on as if the count had never changed; the second comes back with empty delay lines.
    CBiQuadCascade lone(1, 1), fresh(1, 1);
    lone.SetTaps(0, first);
    fresh.SetTaps(0, second);
    // The outputs are thrown away. These rounds bring the first section and its lone twin to the
    // same state, while the second section is taken out in the second round.
    for (const std::size_t count : {2, 1}) {
        cascade.SetSectionCount(count);
        Floats sound = Noise(300, 1), through = sound;
        RunMono(cascade, sound);
        RunMono(lone, through);
    }
    cascade.SetSectionCount(2);
    Floats next = Noise(300, 2), expected = next;
    RunMono(cascade, next);
    RunMono(lone, expected);
    // `fresh` has processed nothing so far, so running it after `lone` gives what a second section
    // with empty delay lines would add.
    RunMono(fresh, expected);
    for (std::size_t i = 0; i < next.size(); ++i)
        ASSERT_NEAR(next[i], expected[i], 1e-5) << i;
}

} // namespace
