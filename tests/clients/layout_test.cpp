// With its effects off a client is a wire, or a plain downmix.
#include "tests/clients/test_stream.h"

#include <cmath>

namespace Testing {
namespace {

using enum EClientType;
using Layouts = CClientFixture;

// Plays tones, noise and impulses through test streams and compares what comes out with the gains,
// levels and delays expected of each layout. The first tests switch effects off with this
// constant, lock a stream to a pair of channel masks and have MeasureMatrix read the gain from
// each input to each output, which Sides then sorts into left, middle and right. The later ones
// build a client by hand without readable settings, or run streams with their defaults over the
// table of rates. A stream is locked before it is measured, because the lock decides how many
// inputs and outputs the matrix has.
const Settings kEffectsOff = {{kOvSet_OrvaneRenderState, 0}, {kOvSet_OrvaneRenderCommunicationsState, 0}};

/// Of each channel: -1 left, 1 right, 0 in the middle.
std::vector<int> Sides(std::uint32_t mask)
{
    // One entry per set bit and not per possible speaker, so that an entry's index is the
    // channel's index in the stream. Walked from the lowest bit, a mask of 0x33 gives -1, 1, -1,
    // 1.
    std::vector<int> sides;
    for (const std::size_t speaker : OrvaneXPE2::CSetBits(mask))
        sides.push_back(OrvaneXPE2::HasBit(0x211, speaker) ? -1 : OrvaneXPE2::HasBit(0x422, speaker) ? 1 : 0);
    return sides;
}

/// The amplitude gain from each input to each output. The inputs play at once, each a tone of its own.
std::vector<std::vector<double>> MeasureMatrix(CTestStream& stream)
{
    constexpr double kAmplitude = 0.05;
    // The tones lie 1500 Hz apart, from 1000 Hz for the first input to 11500 Hz for an eighth, so
    // that one run tells all inputs apart in each output.
    const auto hzOf = [](std::size_t input) { return 1000 + 1500.0 * static_cast<double>(input); };
    Channels tones;
    for (std::size_t input = 0; input < stream.Inputs(); ++input)
        tones.push_back(Sine(6000, hzOf(input), 48000, kAmplitude));

    // Indexed as gains[input][output]: the loop over the outputs appends one column to every row.
    // The values are magnitudes, so a channel with its phase turned looks the same as one without.
    std::vector<std::vector<double>> gains(stream.Inputs());
    for (const Signal& output : stream.Run(tones)) {
        // Only the last 1024 frames are measured, when the start of the tones has passed. A tone
        // found at -26.02 dB has an amplitude of 0.05, and so a gain of 1.
        for (std::size_t input = 0; input < gains.size(); ++input)
            gains[input].push_back(std::pow(10, ToneDb(Tail(output, 1024), hzOf(input), 48000) / 20) / kAmplitude);
    }
    return gains;
}

void ExpectEachChannelOnItsSide(CTestStream& stream, const StreamSpec& spec)
{
    const std::vector<int> inputSides = Sides(spec.input);
    const std::vector<int> outputSides = Sides(spec.output);
    const auto gains = MeasureMatrix(stream);
    for (std::size_t input = 0; input < gains.size(); ++input) {
        // Powers are added and not amplitudes, since a channel may be spread over several speakers
        // of one side. The side plus one is the index: -1 becomes 0, 1 becomes 2.
        std::array<double, 3> powers{}; // left, middle, right
        for (std::size_t output = 0; output < outputSides.size(); ++output)
            powers[static_cast<std::size_t>(outputSides[output] + 1)] += gains[input][output] * gains[input][output];

        SCOPED_TRACE(testing::Message() << "channel " << input << ": " << testing::PrintToString(gains[input]));
        const double total = powers[0] + powers[1] + powers[2];
        // The bounds are on power. A centre channel at 0.354 in both stereo speakers makes 2 *
        // 0.125 = 0.25, just above the lower one; a channel passed on at full gain makes 1, just
        // below the upper one.
        EXPECT_GT(total, 0.24);
        EXPECT_LT(total, 1.02);
        // A middle channel may use the middle speakers or both sides, but the sides must balance.
        // Any other needs over 99% of its power on its own side, so that of a total of 0.25 less
        // than 0.0025 may go elsewhere, the middle included.
        if (inputSides[input] == 0)
            EXPECT_NEAR(powers[0], powers[2], 0.01);
        else
            EXPECT_GT(powers[static_cast<std::size_t>(inputSides[input] + 1)], 0.99 * total);
    }
}

TEST_F(Layouts, EveryInputChannelIsHeardOnItsOwnSide)
{
    // One stream is locked again and again, so that nothing of a previous layout may linger either.
    for (const EClientType type : {Render, RenderSystem, RenderAudioPro, RenderCommunication}) {
        CTestStream stream({type}, kEffectsOff);
        for (const std::uint32_t input : {kMono, kStereo, kQuad, k51, k51Side, k71}) {
            for (const std::uint32_t output : {kStereo, kQuad, k51, k51Side, k71}) {
                SCOPED_TRACE(testing::Message()
                             << static_cast<int>(type) << std::hex << ": " << input << " to " << output);
                // The lock comes before the measurement, which takes its number of tones from the
                // stream's inputs.
                stream.Lock({type, input, output});
                ExpectEachChannelOnItsSide(stream, {type, input, output});
            }
        }
    }
}

TEST_F(Layouts, EqualLayoutsPassEachChannelToItsOwnSpeaker)
{
    for (const EClientType type : {Render, RenderSystem, RenderCommunication, RenderGlobal}) {
        CTestStream stream({type}, kEffectsOff);
        for (const std::uint32_t mask : {kStereo, kQuad, k51, k51Side, k71}) {
            stream.Lock({type, mask, mask});
            const auto gains = MeasureMatrix(stream);
            for (std::size_t input = 0; input < gains.size(); ++input) {
                // The layouts are equal, so the matrix is square and the number of inputs serves
                // for the outputs too. The expected value is the comparison itself: 1 on the
                // diagonal, 0 off it.
                for (std::size_t output = 0; output < gains.size(); ++output)
                    EXPECT_NEAR(gains[input][output], input == output, 0.01)
                        << static_cast<int>(type) << std::hex << ": " << mask << ", " << input << " to " << output;
            }
        }
    }
}

TEST_F(Layouts, DownmixesLeaveRoomForTheSum)
{
    // The gains into the first output, from the first input and from the third. The third is the
    // centre, at 0.707 of the front where it has no speaker of its own: 0.5 * 0.707 = 0.354. From
    // 7.1 to 5.1 it keeps its speaker, hence 0. In quad the third channel is the rear left one,
    // which joins the front left at full gain.
    const struct {
        std::uint32_t input, output;
        double front, center;
    } cases[] = {{k71, kStereo, 0.5, 0.354}, {k51, kStereo, 0.577, 0.408}, {k51Side, kStereo, 0.577, 0.408},
                 {k71, kQuad, 0.707, 0.5},   {k51, kQuad, 0.707, 0.5},     {k71, k51, 0.707, 0},
                 {kQuad, kStereo, 1, 1}};
    for (const EClientType type : {Render, RenderAudioPro, RenderCommunication}) {
        CTestStream stream({type}, kEffectsOff);
        for (const auto& layout : cases) {
            stream.Lock({type, layout.input, layout.output});
            const auto gains = MeasureMatrix(stream);
            EXPECT_NEAR(gains[0][0], layout.front, 0.005) << std::hex << layout.input << " to " << layout.output;
            EXPECT_NEAR(gains[2][0], layout.center, 0.005) << std::hex << layout.input << " to " << layout.output;
        }
    }
}

TEST_F(Layouts, AStreamWithoutReadableSettingsPlaysAsWithItsEffectsOff)
{
    // Stands for a source that is there but has nothing to read; the null pointer in the loop
    // below stands for no source at all. Both must lead to the same sound.
    COrvaneSettingsStreamRegistry neverCreated;
    const StreamSpec specs[] = {{Render},
                                {Render, k71, kStereo},
                                {Render, kStereo, k51},
                                {RenderSystem, k51, kQuad},
                                {RenderCommunication, k71, kStereo},
                                {RenderGlobal},
                                {Capture},
                                {Capture, kMono, kMono}};
    for (const StreamSpec& spec : specs) {
        const Channels input = NoiseChannels(static_cast<std::size_t>(std::popcount(spec.input)), 4800, 0.05f);
        // The capture switch is added because the list holds capture streams too, which the two
        // render switches do not cover.
        const Channels expected = CTestStream(spec, kEffectsOff + Settings{{kOvSet_OrvaneCaptureState, 0}}).Run(input);

        for (COrvaneSettingsStreamRegistry* source :
             {&neverCreated, static_cast<COrvaneSettingsStreamRegistry*>(nullptr)}) {
            std::unique_ptr<CXPEClient> client;
            ASSERT_OK(CreateClient(spec.type, client));
            ASSERT_OK(client->Init());
            ASSERT_OK(client->SetStreamFormat(FloatFormat(spec.input), FloatFormat(spec.output)));
            // Set after the format and before the first block, so that the whole of the output is
            // made with this source.
            client->SetSettingsSource(source);

            Signal output(4800 * expected.size());
            const Signal samples = Interleaved(input);
            // Ten blocks of 480 frames. Both buffers are interleaved, so the offsets are frames
            // times channels, and the two differ when the layouts do.
            for (std::size_t done = 0; done < 4800; done += 480)
                ASSERT_OK(client->Process(&output[done * expected.size()], &samples[done * input.size()], 480));

            // By level: the compressor's crossovers turn the phase even while it is off.
            const Channels actual = Deinterleaved(output, expected.size());
            // Levels are held at -100 dB or more, so that two silent channels count as equal
            // however far below that each one lies.
            for (std::size_t channel = 0; channel < expected.size(); ++channel)
                EXPECT_NEAR(std::max(RmsDb(actual[channel]), -100.0), std::max(RmsDb(expected[channel]), -100.0), 0.2)
                    << static_cast<int>(spec.type) << std::hex << ": " << spec.input << " to " << spec.output;
        }
    }
}

/// Every rate a stream may have, and the block that the engine takes at it.
constexpr std::pair<std::uint32_t, std::size_t> kRates[] = {{16000, 512},  {22050, 512},   {32000, 512},
                                                            {44100, 512},  {48000, 512},   {88200, 1024},
                                                            {96000, 1024}, {176400, 2048}, {192000, 2048}};

TEST_F(Layouts, StereoIsFlatWithTheDefaultsAtEveryRate)
{
    // Tones a third of an octave or so apart, up to near the band's edge. Each lies on a bin of the measured tenth of
    // a second, so that the window keeps them apart.
    constexpr double kAmplitude = 0.025;
    const double levelDb = ToDb(kAmplitude);
    for (const auto& [rate, block] : kRates) {
        std::vector<double> frequencies;
        for (const double hz :
             {20, 40, 60, 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 10000, 16000, 25000, 40000, 63000}) {
            // The limit leaves room for the last tone at 0.45 of the rate, which is added after
            // the loop. At 16000 Hz the list ends with 6300 and the last tone is 7200 Hz.
            if (hz < 0.44 * rate)
                frequencies.push_back(hz);
        }
        // Rounded to a multiple of 10 Hz, the width of a bin when a tenth of a second is measured.
        frequencies.push_back(10 * std::round(0.045 * rate));

        // In the middle, on the left, and in opposite phase: the upmix takes each another way.
        const std::size_t frames = rate / 2;
        // Half a second is played and the last tenth measured, which leaves the rest for the lag
        // and for settling. Even 19 tones, the most there are, add up to no more than 19 * 0.025 =
        // 0.475.
        Channels input(2, Signal(frames));
        std::vector<double> rightGains;
        for (std::size_t index = 0; index < frequencies.size(); ++index) {
            const Signal tone = Sine(frames, frequencies[index], rate, kAmplitude);
            // Gives 1, 0, -1 in turn: 20 Hz is in the middle, 40 Hz on the left only, 60 Hz in
            // opposite phase, and so on.
            rightGains.push_back(1 - static_cast<double>(index % 3));
            input[0] = Mixed(input[0], tone);
            input[1] = Mixed(input[1], Delayed(tone, 0, rightGains.back()));
        }
        const Channels output = CTestStream({.rate = rate}).Run(input);
        for (std::size_t index = 0; index < frequencies.size(); ++index) {
            const double hz = frequencies[index];
            // The level is -32.04 dB on each side that has the tone. Where the right has none, it
            // must stay below -92.04 dB, so the upmix may not leak across.
            EXPECT_NEAR(ToneDb(Tail(output[0], rate / 10), hz, rate), levelDb, 0.1) << hz << " Hz at " << rate;
            if (rightGains[index] == 0)
                EXPECT_LT(ToneDb(Tail(output[1], rate / 10), hz, rate), levelDb - 60) << hz << " Hz at " << rate;
            else
                EXPECT_NEAR(ToneDb(Tail(output[1], rate / 10), hz, rate), levelDb, 0.1) << hz << " Hz at " << rate;
        }
    }
}

TEST_F(Layouts, EachClientLagsByItsBlocks)
{
    // Counted in blocks and not in time: four blocks are 2048 frames at 48000 Hz and 8192 at
    // 192000 Hz. The spatial tests rely on these 2048 frames when they line up the reverberation.
    const std::pair<EClientType, std::size_t> lags[] = {
        {Render, 4}, {RenderGlobal, 3}, {RenderSystem, 1}, {RenderAudioPro, 1}};
    for (const auto& [type, blocks] : lags) {
        for (const auto& [rate, block] : kRates) {
            for (const std::size_t side : {0U, 1U}) {
                // Six blocks, more than the longest lag of four, so that the impulse comes out
                // within the run.
                Channels input(2, Signal(6 * block));
                input[side] = Impulse(6 * block, 0.5f);
                const Signal output = CTestStream({.type = type, .rate = rate}).Run(input)[side];
                // Output of up to 0.001 does not count as the arrival. If nothing louder comes,
                // the search ends at six blocks, which matches no lag, and the test fails.
                const auto first = std::ranges::find_if(output, [](float sample) { return std::abs(sample) > 1e-3f; });
                EXPECT_EQ(first - output.begin(), blocks * block)
                    << static_cast<int>(type) << " at " << rate << ", side " << side;
            }
        }
    }
}

} // namespace
} // namespace Testing
