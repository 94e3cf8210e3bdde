// What the controllers make of single settings, measured at the output against answers worked out here.
#include "clients/data/embedded_data.h"
#include "tests/clients/test_stream.h"

#include <cmath>
#include <numbers>

namespace Testing {
namespace {

using enum EClientType;
using Controllers = CClientFixture;

const Settings kSurround = {{kOvSet_HpVirtualSurroundState, 1}};

/// Noise on every input channel, rendered with `settings`.
Signal Rendered(const StreamSpec& spec, const Settings& settings)
{
    // Each call opens a stream of its own, so nothing carries over from one rendering to the next.
    // The noise has to be the same each time, since callers compare two renderings sample for
    // sample.
    CTestStream stream(spec, settings);
    return Interleaved(stream.Run(NoiseChannels(stream.Inputs(), 4800, 0.1f)));
}

// Renders each case twice, with the position at its default and then moved. A position in use must
// change the output audibly; one that is not in use must leave every sample identical, not merely
// close.
TEST_F(Controllers, OnlyThePositionsOfTheSpeakersThatAreRenderedMoveTheSound)
{
    const struct {
        std::uint32_t input;
        SettingId position;
        bool moves;
    } cases[] = {
        // Widened stereo is heard from the sides; its centre stays straight ahead.
        {kStereo, kOvSet_ChannelPositionSideLeft71, true},
        {kStereo, kOvSet_ChannelPositionSideRight71, true},
        {kStereo, kOvSet_ChannelPositionFrontLeft71, false},
        {kStereo, kOvSet_ChannelPositionFrontLeft20, false},
        {kStereo, kOvSet_ChannelPositionCenter71, false},
        {kStereo, kOvSet_ChannelPositionRearLeft71, false},
        // Each surround channel of 5.1 is at the side, wherever the back speakers of 7.1 are.
        {k51, kOvSet_ChannelPositionCenter71, true},
        {k51, kOvSet_ChannelPositionSideLeft71, true},
        {k51, kOvSet_ChannelPositionRearLeft71, false},
        {k51, kOvSet_ChannelPositionRearLeft51, false},
        {k51Side, kOvSet_ChannelPositionSideRight71, true},
        {k51Side, kOvSet_ChannelPositionRearRight71, false},
        {k71, kOvSet_ChannelPositionRearLeft71, true},
        {k71, kOvSet_ChannelPositionSideLeft71, true},
        {k71, kOvSet_ChannelPositionFrontLeft51, false},
    };
    for (const auto& position : cases) {
        const StreamSpec spec{Render, position.input};
        const SettingDescriptor& row = Describe(position.position);
        // The middle of the setting's range plus 5 is a value that may differ from the default.
        // The assertion below makes sure of it: with an unchanged value, the cases that expect no
        // movement would pass without testing anything.
        const float moved = (row.minimum.As<float>() + row.maximum.As<float>()) / 2 + 5;
        ASSERT_NE(moved, row.defaultValue.As<float>());

        const Signal plain = Rendered(spec, kSurround);
        const Signal changed = Rendered(spec, kSurround + Settings{{position.position, moved}});
        SCOPED_TRACE(testing::Message() << std::hex << position.input << std::dec << ", setting " << position.position);
        if (position.moves)
            EXPECT_GT(ErrorDb(changed, plain), -40);
        else
            EXPECT_EQ(changed, plain);
    }
}

/// The peak of the bass boost: the analogue prototype of the cookbook's design, through the bilinear transform.
double PeakDb(double hz, double centreHz, double octaves, double gainDb, double rate)
{
    const double w0 = 2 * std::numbers::pi * centreHz / rate;
    // The factor w0 / sin(w0) makes up for the way the bilinear transform squeezes the bandwidth
    // towards high frequencies.
    const double inverseQ = 2 * std::sinh(std::numbers::ln2 / 2 * octaves * w0 / std::sin(w0));
    const double a = std::pow(10, gainDb / 40);
    // The frequency is warped and scaled so that the centre lands on 1. There s * s + 1 vanishes
    // and the quotient is a * a, which is the whole gain: for 6 dB, a is 1.413 and its square
    // 1.995.
    const double omega = std::tan(std::numbers::pi * hz / rate) / std::tan(w0 / 2);
    const std::complex<double> s(0, omega);
    return 20 * std::log10(std::abs((s * s + s * (a * inverseQ) + 1.0) / (s * s + s * (inverseQ / a) + 1.0)));
}

TEST_F(Controllers, BassBoostIsAPeakOfItsFrequencyBandwidthAndGain)
{
    // The factor scales the gain in decibels, so the peaks expected are 12 * 0.5 = 6 dB, 9 * 1 = 9
    // dB and 4 * 2 = 8 dB.
    const struct {
        float centreHz, octaves, gainDb, factor;
    } peaks[] = {{400, 2, 12, 0.5f}, {120, 0.5f, 9, 1}, {1000, 4, 4, 2}};
    for (const auto& peak : peaks) {
        CTestStream stream({}, {{kOvSet_BassBoostState, 1},
                                {kOvSet_BassBoostFrequencyHz, peak.centreHz},
                                {kOvSet_BassBoostBandWidthOctave, peak.octaves},
                                {kOvSet_BassBoostGainDB, peak.gainDb},
                                {kOvSet_BassBoostGainFactor, peak.factor}});
        // Points on both sides of the centre check the bandwidth too; the centre alone would show
        // only the gain.
        for (const double ratio : {0.25, 0.6, 1.0, 1.7, 4.0}) {
            const double hz = peak.centreHz * ratio;
            EXPECT_NEAR(stream.GainsDb(hz, {0, 1}, -30, 0.3)[0],
                        PeakDb(hz, peak.centreHz, peak.octaves, peak.gainDb * peak.factor, 48000), 0.1)
                << peak.centreHz << " Hz, " << hz << " Hz";
        }
    }
}

TEST_F(Controllers, EachBandOfTheEqualiserHasItsOwnSetting)
{
    // A peak has its whole gain at its centre, a shelf half of it at its corner.
    for (int band = 0; band < 10; ++band) {
        // The bands lie an octave apart: 31 Hz for band 0, 992 Hz for band 5 and 15872 Hz for band
        // 9. The first and the last are the shelves.
        const double hz = 31 * std::pow(2, band);
        const double expectedDb = band == 0 || band == 9 ? -4.5 : -9;
        // Just one band is set in each stream, so a setting that reached another band would leave
        // the gain missing at this frequency.
        CTestStream stream({}, {{kOvSet_EQState, 1}, {OffsetSetting(kOvSet_EQ31HzGainDB, band), -9}});
        EXPECT_NEAR(stream.GainsDb(hz, {0, 1}, -30, 0.3)[0], expectedDb, 0.1) << hz << " Hz";
    }
}

TEST_F(Controllers, TheUpmixGivesTheSubwooferTheCentreBelowItsCutoff)
{
    // A tone in the middle, well below the default cut-off, goes whole to one of them.
    for (const float cutoffHz : {177.0f, 0.0f}) {
        // A cut-off of 0 leaves nothing below it, so the tone has to stay in the centre.
        CTestStream stream({Render, kStereo, k51}, {{kOvSet_UpmixState, 1}, {kOvSet_LowFreqExtractFreqHz, cutoffHz}});
        const std::vector<double> gainsDb = stream.GainsDb(93.75, {0, 1}, -30, 0.3);
        const bool toSub = cutoffHz > 0;
        // In the order of 5.1 channels, 2 is the centre and 3 the subwoofer. Equal tones on left
        // and right, summed and scaled by the square root of a half, come out 3.01 dB above either
        // one.
        EXPECT_NEAR(gainsDb[toSub ? 3 : 2], 3.01, 0.3) << cutoffHz;
        EXPECT_LT(gainsDb[toSub ? 2 : 3], -40) << cutoffHz;
    }
}

TEST_F(Controllers, TheRoomFollowsAfterTheDelayUpToTwoSeconds)
{
    constexpr std::size_t kRoomFrames = 9600;
    // The room is expected this many frames after the click, on top of the delay that is set.
    constexpr std::size_t kLag = 4 * 512;
    for (const double delaySec : {0.0, 0.75, 2.0}) {
        const auto delayFrames = static_cast<std::size_t>(delaySec * 48000);
        // Long enough for the lag, the delay and the part of the room that is compared: for 0.75
        // s, 2048 + 36000 + 9600 = 47648 frames.
        const std::size_t frames = kLag + delayFrames + kRoomFrames;
        const Channels click = {Impulse(frames, 0.25f), Signal(frames)};

        // Without the extraction of ambience, the left channel alone makes up the send.
        const Settings plain = {{kOvSet_AmbientExtractFactor, 0}};
        const Channels without = CTestStream({}, plain).Run(click);
        const Channels with = CTestStream({}, plain + Settings{{kOvSet_ReverbState, 1},
                                                               {kOvSet_ReverbFilterId, 1},
                                                               {kOvSet_ReverbDelaySec, delaySec}})
                                  .Run(click);
        Common::AlignedVector<float> room;
        ASSERT_OK(UnpackEmbeddedDataSet(*GetEmbeddedDataSet(1, 0), room));
        // Cuts the response to the length of the run, or fills it up with zeros.
        room.resize(frames);
        // The send is taken from the output without reverberation rather than from the click
        // itself, so whatever the stream does to the dry sound is part of the expected answer as
        // well.
        const Signal send = Delayed(Tail(without[0], frames - kLag).first(256), 0);
        // Subtracting the run without reverberation leaves the room alone, which is then compared
        // with the convolution worked out here.
        EXPECT_LT(
            ErrorDb(Mixed(with[0], Delayed(without[0], 0, -1)), Delayed(Convolved(room, send), kLag + delayFrames)),
            -60)
            << delaySec << " s";
    }
}

TEST_F(Controllers, AnOptimisationFilterTooLongToHoldLeavesTheOneBefore)
{
    // One stream takes all the filters in turn, so their order matters: the last case is judged by
    // what the second left behind.
    CTestStream stream({RenderGlobal}, {{kOvSet_UseDeviceOptimizationFilter, 1}});
    const struct {
        std::size_t taps;
        float last;
        double gainDb;
    } filters[] = {{1, 0.5f, -6.02}, {4096, 0.25f, -12.04}, {4097, 0.125f, -12.04}};
    for (const auto& filter : filters) {
        std::vector<float> taps(filter.taps);
        // With a single tap that is not zero, the gain is the same at all frequencies, 20 *
        // log10(0.5) = -6.02 dB for the first. As it is the last tap, a filter cut short would
        // give silence.
        taps.back() = filter.last;
        stream.Change({{kOvSet_DeviceOptimizationFilterFL, taps}});
        // 4096 taps still fit and give -12.04 dB. With 4097 the gain has to stay there; had the
        // filter been taken, it would be -18.06 dB.
        EXPECT_NEAR(stream.GainsDb(1000, {0, 1}, -30, 0.3)[0], filter.gainDb, 0.05) << filter.taps;
    }
}

} // namespace
} // namespace Testing
