/*
 * Plays sources through the spatial filter with small bases of responses built in the tests, and
 * compares the two ears with direct convolution or known levels. RunInBlocks feeds one block per
 * call, so that a move or a new base takes effect at a known block; Tap gives the interpolated
 * response that the reference convolution needs. Since the output lags the input by a block,
 * expected values are shifted by kBlock, and runs after a change of base leave time for its fade.
 */
#include "engine/processors/spatial/dynamic_3d_fir.h"
#include "tests/engine/test_base.h"

namespace OrvaneXPE2::SBP::Dynamic3DFIR {
namespace {

using namespace Testing;
using OrvaneTools::BaseContent;
using OrvaneTools::WriteBase;

constexpr std::size_t kBlock = 32;
constexpr float kPi = std::numbers::pi_v<float>;

/// A tap of the filter for a direction, in a base of one ring.
double Tap(const BaseContent& base, double azimuthRad, std::size_t ear, std::size_t tap)
{
    const auto& points = base.elevations[0].points;
    // Adding a whole turn keeps the value positive, so that the cast rounds down; the modulo takes
    // the turn off again. With 6 points, -0.3 rad gives about 5.71: points 5 and 0, with a weight
    // of 0.71 on point 0.
    const double steps = (azimuthRad / (2 * std::numbers::pi) + 1) * static_cast<double>(points.size());
    const auto below = static_cast<std::size_t>(steps);
    return std::lerp(points[below % points.size()][ear][tap], points[(below + 1) % points.size()][ear][tap],
                     steps - std::floor(steps));
}

/// Runs a block at a time, and calls `between` with the number of the block that the engine is about to process.
template <class Between>
Channels RunInBlocks(const CTestEngine& engine, const Channels& input, Between between)
{
    Channels output(2);
    for (std::size_t start = 0; start < input[0].size(); start += kBlock) {
        // Call k processes block k - 1. Nothing is called before the first call, so whatever block
        // 0 needs must be set up by the caller. The input's length has to be a multiple of kBlock,
        // as each slice below takes a full block.
        if (start > 0)
            between(start / kBlock - 1);
        Channels block;
        for (const Signal& channel : input)
            block.emplace_back(&channel[start], &channel[start] + kBlock);
        block = engine.Run(block);
        for (const std::size_t ear : {0, 1})
            std::ranges::copy(block[ear], std::back_inserter(output[ear]));
    }
    return output;
}

TEST(Dynamic3DFIR, EqualsADirectConvolutionWhoseTapsFadePartitionByPartition)
{
    // Ports 0, 2 and 6 of the unit: one stands still, one jumps twice, one never rests.
    constexpr std::array<std::size_t, 3> kPorts{0, 2, 6};
    const auto azimuthAt = [](std::size_t source, std::size_t block) {
        const float jumping = block < 5 ? 1.0f : block < 7 ? -2.0f : 3.0f;
        return std::array{-0.3f, jumping, 3 * std::sin(1 + static_cast<float>(block))}[source];
    };
    constexpr std::size_t kTaps = 3 * kBlock + 10;
    const BaseContent base = NoiseBase({{0, 6}}, kTaps);
    const Channels input = NoiseChannels(3, 16 * kBlock);

    // The mask has bits 0, 2 and 10, yet the third source is port 6: coordinates are indexed by
    // port, not by bit.
    const CTestEngine engine(SpatialGraph(), {0x405, 0x3, 48000, kBlock});
    const auto place = [&](std::size_t block) {
        UserSettings settings;
        for (std::size_t source = 0; source < kPorts.size(); ++source)
            settings.aStreamCoordinates[kPorts[source]] = {1, azimuthAt(source, block), 0.4f};
        EXPECT_OK(engine.Unit().WriteUserSettings(settings));
    };
    // Settings go in before the base, so that the first responses are already made for the
    // directions of block 0.
    place(0);
    ASSERT_OK(InstallBase(engine, WriteBase(base)));
    const Channels output = RunInBlocks(engine, input, place);

    for (const std::size_t ear : {0, 1}) {
        Signal expected(input[0].size());
        for (std::size_t n = 0; n + kBlock < expected.size(); ++n) {
            double sum = 0;
            for (std::size_t source = 0; source < kPorts.size(); ++source) {
                for (std::size_t tap = 0; tap < std::min(kTaps, n + 1); ++tap) {
                    // Each partition of the taps keeps the direction that held when its block
                    // arrived. For n = 100 and tap = 40 that is 3 - 1 = block 2, although the
                    // input frame, 60, lies in block 1.
                    const std::size_t arrival = n / kBlock - tap / kBlock;
                    const double now = Tap(base, azimuthAt(source, arrival), ear, tap);
                    // Block 0 has no direction before it: the first block of output fades in from
                    // silence, and later partitions start at full level.
                    const double before = arrival > 0   ? Tap(base, azimuthAt(source, arrival - 1), ear, tap)
                                          : n >= kBlock ? now
                                                        : 0;
                    const double fade = std::sin(std::numbers::pi / 2 * static_cast<double>(n % kBlock) / kBlock);
                    sum += input[source][n - tap] * std::lerp(before, now, fade * fade);
                }
            }
            expected[n + kBlock] = static_cast<float>(sum);
        }
        EXPECT_LT(ErrorDb(output[ear], expected), -110);
    }
}

// Each change swings the output between 1 and -1. A squared sine across 32 frames then moves by at
// most pi / 32, about 0.098 a frame, where a hard switch would step by 2.
TEST(Dynamic3DFIR, NeitherAMoveNorANewBaseClicks)
{
    // Front and back differ in sign, the worst there is. The long base has three partitions.
    const auto flipping = [](float gain, std::size_t taps) {
        const Signal front = Impulse(taps, gain), back = Impulse(taps, -gain);
        return WriteBase({.elevations = {{0, {{front, front}, {back, back}}}}});
    };
    const CTestEngine engine(SpatialGraph(), {0x1, 0x3, 48000, kBlock});
    ASSERT_OK(InstallBase(engine, flipping(1, 1)));
    UserSettings behind;
    behind.aStreamCoordinates[0].fAzimuth = kPi;

    const Signal left = RunInBlocks(engine, {Signal(11 * kBlock, 1)}, [&](std::size_t block) {
        EXPECT_OK(block == 2   ? engine.Unit().WriteUserSettings(behind)
                  : block == 4 ? InstallBase(engine, flipping(-1, 1))
                  : block == 6 ? InstallBase(engine, flipping(1, 3 * kBlock))
                               : Result::Ok);
    })[0];

    // A squared sine's steepest step.
    for (std::size_t n = 1; n < left.size(); ++n)
        ASSERT_LT(std::abs(left[n] - left[n - 1]), 1.001 * std::numbers::pi / kBlock) << n;
    // Output frame 4 * kBlock is the start of block 3, one block after the move in block 2, so
    // each level is read once its fade is over. Block 8 shows the new base's sign, and block 10
    // that its later partitions add nothing.
    for (const auto& [block, level] : {std::pair{2, 1}, {4, -1}, {6, 1}, {8, -1}, {10, -1}})
        EXPECT_NEAR(left[block * kBlock], level, 1e-5) << block;
}

TEST(Dynamic3DFIR, KeepsAResponsesGainAndDelayAtOtherRates)
{
    // A smooth pulse 4 ms in, and beside it a response that is far shorter.
    Signal pulse(256);
    for (std::size_t i = 0; i < pulse.size(); ++i)
        pulse[i] = std::exp(-std::pow((static_cast<float>(i) - 192) / 6, 2.0f));
    const Signal early(pulse.begin() + 160, pulse.begin() + 224);

    for (const std::uint32_t rate : {44100, 96000}) {
        const CTestEngine engine(SpatialGraph(), {0x1, 0x3, rate, 128});
        ASSERT_OK(InstallBase(engine, WriteBase({.elevations = {{0, {{pulse, early}}}}})));
        // Silence lets the new base fade in, so that the impulse meets the settled response.
        engine.Run({Signal(256)});
        const Channels output = engine.Run({Impulse(1024)});
        for (const std::size_t ear : {0, 1}) {
            const std::complex<double> expected = ResponseAt(ear == 0 ? pulse : early, 1000, 48000);
            // Dropping 128 frames removes the block of latency. The complex ratio covers gain and
            // delay together: at 1000 Hz, an error of 1e-3 is a shift of about 0.16 microseconds.
            EXPECT_LT(std::abs(ResponseAt(std::span(output[ear]).subspan(128), 1000, rate) / expected - 1.0), 1e-3);
        }
    }
}

TEST(Dynamic3DFIR, ABaseWithNothingToPlayGivesSilence)
{
    const CTestEngine engine(SpatialGraph(), {.rate = 44100, .blockFrames = kBlock});
    const Channels input = NoiseChannels(2, 4 * kBlock);
    EXPECT_EQ(Peak(Interleaved(engine.Run(input))), 0);

    for (const BaseContent& nothing : {NoiseBase({}, 0), NoiseBase({{0, 2}}, 0)}) {
        ASSERT_OK(InstallBase(engine, WriteBase(NoiseBase({{0, 2}}, 1))));
        EXPECT_GT(Peak(engine.Run(input)[0]), 0.01);
        ASSERT_OK(InstallBase(engine, WriteBase(nothing)));
        // The old base may still fade out in this run, so silence is required from the next one.
        engine.Run(input);
        EXPECT_EQ(Peak(Interleaved(engine.Run(input))), 0);
    }
}

TEST(Dynamic3DFIR, OutputsFollowTheirSpeakersOrTheBasesOrder)
{
    // Responses for front right and centre.
    BaseContent base{.elevations = {{0, {{{0.5f}, {0.25f}}}}}};
    base.root.channelMask = 0x6;
    // The outputs have bits 0 and 2, the base's responses bits 1 and 2. Matched by speaker, the
    // centre gets 0.25 and front left nothing. In the base's order, bit 0 takes the first
    // response, 0.5, and bit 2 gets nothing, as there is no third.
    for (const bool followsBase : {false, true}) {
        const StaticSettings statics{.bBaseChannelLayout = followsBase};
        const CTestEngine engine(SpatialGraph(&statics), {0x1, 0x5, 48000, kBlock});
        ASSERT_OK(InstallBase(engine, WriteBase(base)));
        const Channels output = engine.Run({Signal(4 * kBlock, 1)});
        EXPECT_NEAR(output[0].back(), followsBase ? 0.5 : 0, 1e-6);
        EXPECT_NEAR(output[1].back(), followsBase ? 0 : 0.25, 1e-6);
    }
}

TEST(Dynamic3DFIR, ClampsTheCoordinatesInItsSettings)
{
    const CTestEngine engine(SpatialGraph(), {.blockFrames = kBlock});
    ASSERT_OK(InstallBase(engine, WriteBase(NoiseBase({{-1, 3}, {1, 5}}, 8))));
    // Azimuth is clamped, not wrapped: 4 becomes pi. NaN ends at 0 for the first value, but at the
    // upper limit for both angles.
    ASSERT_OK(engine.Unit().WriteUserSettings(UserSettings{{{{-1, 4, -2}, {NAN, NAN, NAN}, {2, -INFINITY, 2}}}}));
    EXPECT_GT(Peak(engine.Run(NoiseChannels(2, 3 * kBlock))[0]), 0.1);
    EXPECT_EQ(engine.Unit().ReadUserSettings<UserSettings>()->aStreamCoordinates,
              (UserSettings{{{{0, kPi, -kPi / 2}, {0, kPi, kPi / 2}, {2, -kPi, kPi / 2}}}}.aStreamCoordinates));
}

TEST(Dynamic3DFIR, RefusesResponsesThatWouldTakeItsMemoryPastTheLimit)
{
    // A table of 12.5 MiB, of which seven inputs would each keep three copies' worth.
    BaseContent base{.mapping = {{0, 0}}, .elevations = {{0, {{Signal(400 * 512)}}}}};
    base.root.storedChannels = 1;
    // At 384000 Hz the 204800 taps, stored at 48000 Hz, become 1638400, or 6.25 MiB of floats,
    // half the table named above. Three copies of that table for seven inputs come to 262.5 MiB.
    const CTestEngine engine(SpatialGraph(), {.rate = 384000});
    CLogCapture log;
    EXPECT_TRUE(log.Reported(InstallBase(engine, WriteBase(base)), Result::OutOfBounds, "too long"));
}

} // namespace
} // namespace OrvaneXPE2::SBP::Dynamic3DFIR
