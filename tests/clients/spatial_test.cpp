// Virtual surround and reverberation, and the devices' part in them.
#include "clients/data/embedded_data.h"
#include "clients/render_client.h"
#include "tests/clients/test_stream.h"

#include <cmath>

namespace Testing {
namespace {

using enum EClientType;
using Spatial = CClientFixture;

// Renders noise and clicks through streams with virtual surround or reverberation and compares the
// results with each other, with a plain stream or with a convolution worked out in the test. Most
// tests go through Rendered, which opens a fresh stream for one noisy channel, so that two calls
// differ only by their arguments. Others keep one stream and change its device or its settings
// while it exists. Both switches are set here because which of them counts depends on the stream's
// device.
const Settings kSurround = {{kOvSet_HpVirtualSurroundState, 1}, {kOvSet_SpkVirtualSurroundState, 1}};

// The seed is the same whichever channel is chosen, so that the renderings of two channels can be
// compared sample by sample.
Channels NoiseOn(std::size_t channel, std::size_t channels)
{
    Channels input(channels, Signal(4800));
    input[channel] = Noise(4800, 1, 0.1f);
    return input;
}

// Both ears end up in one signal, so that a single comparison covers them together with the
// difference between them.
Signal Rendered(const StreamSpec& spec, const Settings& settings, std::size_t channel)
{
    CTestStream stream(spec, settings);
    return Interleaved(stream.Run(NoiseOn(channel, stream.Inputs())));
}

// The id must be that of an embedded base, since the pointer is followed without a check. The
// bytes are copied into a plain vector, the form in which a setting takes them.
std::vector<std::byte> EmbeddedBase(std::int32_t id)
{
    Common::AlignedVector<std::byte> bytes;
    EXPECT_OK(UnpackEmbeddedDataSet(*GetEmbeddedBase(id), bytes));
    return {bytes.begin(), bytes.end()};
}

/// After Paul Kellet's filter, without what lies below 20 Hz.
Signal PinkNoise(std::size_t frames, std::uint32_t seed)
{
    Signal signal = Noise(frames, seed, 0.02f);
    std::array<double, 3> poles{};
    double rumble = 0;
    for (float& sample : signal) {
        // Three one-pole low-passes with staggered corners add up to a slope near 3 dB an octave.
        // The new values are all worked out from the old ones before the array is assigned.
        poles = {0.99765 * poles[0] + sample * 0.0990460, 0.96300 * poles[1] + sample * 0.2965164,
                 0.57000 * poles[2] + sample * 1.0526913};
        const double pink = poles[0] + poles[1] + poles[2] + sample * 0.1848;
        // Follows the slow part of the signal, which is then taken away. The corner is about
        // 0.0026 * 48000 / 6.283 = 20 Hz.
        rumble += (pink - rumble) * 0.0026;
        sample = static_cast<float>(pink - rumble);
    }
    return signal;
}

TEST_F(Spatial, SurroundKeepsTheLoudnessOfPinkNoise)
{
    for (const std::uint32_t input : {kStereo, k71}) {
        Channels noise;
        // Each channel has a seed of its own. Equal noise on all of them would add up in phase and
        // distort the comparison of loudness.
        for (int channel = 0; channel < std::popcount(input); ++channel)
            noise.push_back(PinkNoise(36000, static_cast<std::uint32_t>(channel + 1)));
        const double plainDb = RmsDb(Interleaved(CTestStream({Render, input}).Run(noise)));

        for (int base = 0; base < kEmbeddedBaseCount; ++base) {
            CTestStream stream({Render, input}, kSurround + Settings{{kOvSet_Device3DDatabaseId, base}});
            const double changeDb = RmsDb(Interleaved(stream.Run(noise))) - plainDb;
            EXPECT_NEAR(changeDb, 0, 3) << "base " << base << ", input " << std::hex << input;
        }
    }
}

TEST_F(Spatial, EachChannelComesFromItsPosition)
{
    constexpr StreamSpec kGame{Render, k71};
    // Channel 6 is the left side one. The left ear must be louder by more than 5 dB, but by less
    // than 30, for in a plain downmix the right ear would get next to nothing.
    const Channels ears = Deinterleaved(Rendered(kGame, kSurround, 6), 2);
    EXPECT_GT(RmsDb(ears[0]), RmsDb(ears[1]) + 5);
    EXPECT_LT(RmsDb(ears[0]), RmsDb(ears[1]) + 30) << "a plain downmix";

    // Two channels in one place sound the same.
    const Settings moved = kSurround + Settings{{kOvSet_ChannelPositionFrontLeft71, 60},
                                                {kOvSet_ChannelPositionSideLeft71, 60},
                                                {kOvSet_ChannelPositionRearRight71, -120},
                                                {kOvSet_ChannelPositionSideRight71, -120}};
    // Channels 0 and 6 were both moved to 60 degrees, channels 5 and 7 to -120. The third check
    // shows that the move took effect, without which the first two would prove less.
    EXPECT_LT(ErrorDb(Rendered(kGame, moved, 0), Rendered(kGame, moved, 6)), -80);
    EXPECT_LT(ErrorDb(Rendered(kGame, moved, 5), Rendered(kGame, moved, 7)), -80);
    EXPECT_GT(ErrorDb(Rendered(kGame, moved, 6), Interleaved(ears)), -10);

    // A surround channel of 5.1 is wholly at the side, at that layout's own level.
    for (const std::uint32_t input : {k51, k51Side}) {
        // The side signal is scaled to the level of the surround one before the two are compared,
        // so that only a difference in shape counts. If the surround is 6 dB louder, the factor is
        // 1.995.
        const Signal surround = Rendered({Render, input}, kSurround, 4);
        const Signal side = Interleaved(ears);
        EXPECT_LT(ErrorDb(surround, Delayed(side, 0, std::pow(10, (RmsDb(surround) - RmsDb(side)) / 20))), -80);
    }
}

TEST_F(Spatial, SurroundNeedsAStereoOutputAndMoreThanPlainStereo)
{
    EXPECT_LT(ErrorDb(Rendered({Render, k71, k51}, kSurround, 0), Rendered({Render, k71, k51}, {}, 0)), -100);
    // Plain stereo passes unchanged only with the widening off. With its default, the next check
    // finds that surround changes the sound.
    EXPECT_LT(ErrorDb(Rendered({}, kSurround + Settings{{kOvSet_StereoWideningState, 0}}, 0), Rendered({}, {}, 0)),
              -100);
    EXPECT_GT(ErrorDb(Rendered({}, kSurround, 0), Rendered({}, {}, 0)), -10);
}

TEST_F(Spatial, ADeviceChangeBringsItsSwitchItsBaseAndItsLowPass)
{
    const Settings speakersOnly = {{kOvSet_SpkVirtualSurroundState, 1}};
    const Channels input = NoiseChannels(8, 7200, 0.05f);
    // The reference is a stream that had the speakers from the start.
    const Channels expected = CTestStream({.input = k71, .device = kSpeakers}, speakersOnly).Run(input);

    CTestStream stream({.input = k71}, speakersOnly);
    // Channel 3 is the low-frequency one. In the plain downmix it passes 2000 Hz at 0.354, which
    // is -9.03 dB; once surround is on, its low-pass removes that tone.
    EXPECT_NEAR(stream.GainsDb(2000, {3})[0], -9.03, 0.1);
    stream.Client().SetDeviceGuid(kSpeakers);
    // The new device takes effect with this call, so it must follow the setting of the GUID and
    // come before the next measurement.
    ASSERT_OK(stream.Client().UpdateDevice());
    EXPECT_LT(stream.GainsDb(2000, {3})[0], -70);
    // Only the last 2400 of 7200 frames are compared, since the first still hold what the stream
    // played before and the change itself.
    EXPECT_LT(ErrorDb(Tail(stream.Run(input)[0], 2400), Tail(expected[0], 2400)), -70);

    // A device chosen by hand comes before the endpoint's.
    CTestStream manual({.input = k71}, speakersOnly);
    manual.Change({{kOvSet_OrvaneRenderManualDeviceState, 1},
                   {kOvSet_OrvaneRenderManualDeviceId, Common::Utf8ToWide(kSpeakersText)}});
    EXPECT_LT(ErrorDb(Tail(manual.Run(input)[0], 2400), Tail(expected[0], 2400)), -70);
    EXPECT_EQ(manual.Key().Text("DeviceId"), kSpeakersText);
}

TEST_F(Spatial, TheDevicesBaseIsUsedIfItIsSound)
{
    constexpr StreamSpec kGame{Render, k71};
    const auto own = [](std::vector<std::byte> bytes) {
        return kSurround +
               Settings{{kOvSet_UseDevice3DDatabaseFilter, 1}, {kOvSet_Device3DDatabaseFilter, std::move(bytes)}};
    };
    const Signal base0 = Rendered(kGame, kSurround, 6);
    const Signal base2 = Rendered(kGame, kSurround + Settings{{kOvSet_Device3DDatabaseId, 2}}, 6);
    EXPECT_GT(ErrorDb(base2, base0), -10);
    // Compared for equality and not by level: the same base must give the same samples, whether it
    // is chosen by id or stored as bytes.
    EXPECT_EQ(Rendered(kGame, own(EmbeddedBase(2)), 6), base2);
    EXPECT_EQ(Rendered(kGame, own(std::vector<std::byte>(3)), 6), base0);
    // One id above the range and one below it. Both fall back to base 0 and leave a line in the
    // log.
    for (const int id : {5, -1}) {
        EXPECT_EQ(Rendered(kGame, kSurround + Settings{{kOvSet_Device3DDatabaseId, id}}, 6), base0);
        EXPECT_TRUE(m_log.Contains("Bin3DBase Id: " + std::to_string(id) + " not in [0,2]"));
    }

    // A change in the device's store is announced in the stream's; what is refused leaves the base that was there.
    CTestStream stream(kGame, kSurround);
    // Writing to the device's store alone does not tell the stream. The change of a setting in its
    // own store does, and the single byte written there is no usable base.
    stream.WriteToDevice({{kOvSet_Device3DDatabaseId, 2}});
    stream.Change({{kOvSet_Device3DDatabaseFilter, std::vector<std::byte>(1)}});
    auto& client = static_cast<CXPEClientRender&>(stream.Client());
    EXPECT_EQ(client.Write3DDatabase(std::vector<std::byte>(3)), Result::InvalidParameter);
    EXPECT_NE(client.Write3DDatabase(std::vector<std::byte>(100, std::byte{7})), Result::Ok);
    // Nothing was played before, so the output can be compared whole with that of a fresh stream.
    // Equality shows that id 2 was picked up and that neither refused write disturbed it.
    EXPECT_EQ(Interleaved(stream.Run(NoiseOn(6, 8))), base2);
}

TEST_F(Spatial, SurroundWorksWithoutAnyDevice)
{
    CTestStream stream({Render, k71}, kSurround);
    const Channels expected = stream.Run(NoiseOn(6, 8));
    // The client is set up anew, so that its second run starts from rest like the first and the
    // two can be compared from the first frame.
    ASSERT_OK(stream.Client().Init());
    ASSERT_OK(stream.Client().SetStreamFormat(FloatFormat(k71), FloatFormat(kStereo)));
    stream.Client().SetDeviceManager(nullptr);
    EXPECT_LT(ErrorDb(stream.Run(NoiseOn(6, 8))[0], expected[0]), -100);
}

TEST_F(Spatial, ReverberationAddsTheRoomAtItsGainAndDelay)
{
    constexpr std::size_t kFrames = 9600;
    const Channels click = {Impulse(kFrames, 0.25f), Signal(kFrames)};
    const Signal dry = CTestStream().Run(click)[0];

    // The id that is set and the room that must be heard. Ids 9 and -1 are out of range and give
    // room 0.
    const struct {
        int id, room;
        Settings others;
    } cases[] = {{1, 1, {}}, {3, 3, kSurround}, {9, 0, {}}, {-1, 0, {}}};
    for (const auto& reverb : cases) {
        // Without the extraction of ambience, the left channel alone makes up the send.
        const Settings others = reverb.others + Settings{{kOvSet_AmbientExtractFactor, 0}};
        // The gain in decibels is multiplied by the factor: 3 * 2 = 6 dB, the 6.0 in the send
        // below. The delay is 0.03125 * 48000 = 1500 frames.
        const Settings settings = {{kOvSet_ReverbState, 1},
                                   {kOvSet_ReverbFilterId, reverb.id},
                                   {kOvSet_ReverbGainDB, 3},
                                   {kOvSet_ReverbGainFactor, 2},
                                   {kOvSet_ReverbDelaySec, 0.03125}};
        const Channels without = CTestStream({}, others).Run(click);
        const Channels with = CTestStream({}, others + settings).Run(click);
        for (const std::size_t side : {0U, 1U}) {
            Common::AlignedVector<float> room;
            ASSERT_OK(UnpackEmbeddedDataSet(*GetEmbeddedDataSet(reverb.room, static_cast<std::int32_t>(side)), room));
            // Skips the 2048 frames of the stream's lag and keeps the 256 that hold the click as
            // the stream passes it on.
            const Signal send = Delayed(Tail(dry, kFrames - 2048).first(256), 0, std::pow(10, 6.0 / 20));
            // Brought to the length of the run, with silence added to a shorter room and the end
            // of a longer one cut off.
            room.resize(kFrames);
            const Signal expected = Delayed(Convolved(room, send), 2048 + 1500);
            // The run without reverberation is subtracted, which leaves the room alone. It is due
            // after the lag and the delay, at frame 3548.
            EXPECT_LT(ErrorDb(Mixed(with[side], Delayed(without[side], 0, -1)), expected), -60) << reverb.id;
        }
    }
    EXPECT_TRUE(m_log.Contains("Reverb filter Id: 9 not in [0,5]"));
    EXPECT_TRUE(m_log.Contains("Reverb filter Id: -1 not in [0,5]"));
}

} // namespace
} // namespace Testing
