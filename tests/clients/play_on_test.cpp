// A unit that stays in use plays on unbroken whatever else changes: a switch that changes no sample is not heard at
// all, and an effect that comes in has heard the input first, so that it fades in settled.
#include "tests/clients/test_stream.h"
#include "tests/support/reference_dft.h"

#include <cmath>
#include <numbers>
#include <random>

namespace Testing {
namespace {

using enum EClientType;

constexpr std::size_t kWindowMs = 50;

/// Noise on each channel with a tone above it, so that the noise reduction has speech and noise to tell apart.
Channels Programme(std::size_t channels, std::size_t frames, std::uint32_t rate)
{
    Channels programme = NoiseChannels(channels, frames, 0.05f);
    for (std::size_t channel = 0; channel < channels; ++channel)
        programme[channel] =
            Mixed(programme[channel], Sine(frames, 300 + 110 * static_cast<double>(channel), rate, 0.2));
    return programme;
}

/// The programme cut at `from`, for `frames`.
Channels Cut(const Channels& programme, std::size_t from, std::size_t frames)
{
    Channels cut;
    for (const Signal& channel : programme)
        cut.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(from),
                         channel.begin() + static_cast<std::ptrdiff_t>(from + frames));
    return cut;
}

struct UnheardCase {
    const char* name;
    StreamSpec spec;
    Settings opened;
    Settings switched;
};

using PlayOn = CClientFixture;

TEST_F(PlayOn, ASwitchThatChangesNoSampleIsNotHeard)
{
    const Settings room = {{kOvSet_HpVirtualSurroundState, 1}, {kOvSet_ReverbState, 1}, {kOvSet_ReverbFilterId, 2}};
    const UnheardCase cases[] = {
        {"playback meter", {Render}, {}, {{kOvSet_VUMeterState, 1}}},
        {"playback meter, headphones", {Render}, room, {{kOvSet_VUMeterState, 1}}},
        {"playback meter, upmixed to 7.1",
         {Render, kStereo, k71},
         {{kOvSet_UpmixState, 1}},
         {{kOvSet_VUMeterState, 1}}},
        {"microphone meter", {Capture}, {}, {{kOvSet_CaptureVUMeterState, 1}}},
        {"voice chat meter", {RenderCommunication}, {}, {{kOvSet_VUMeterState, 1}}},
        {"endpoint meter", {RenderGlobal}, {}, {{kOvSet_VUMeterState, 1}}},
        {"sound radar", {Render}, room, {{kOvSet_SonicMapperProcessingState, 1}}},
        {"flat equaliser", {Render}, room, {{kOvSet_EQState, 1}}},
        {"equaliser band while off", {Render}, room, {{kOvSet_EQ31HzGainDB, 12}}},
        {"bass boost gain while off", {Render}, {}, {{kOvSet_BassBoostGainDB, 9}}},
        {"microphone noise floor while off", {Capture}, {{kOvSet_AmbientNRState, 0}}, {{kOvSet_AmbientNRFloor, 0.2}}},
        {"voice chat compressor bands while off", {RenderCommunication}, {}, {{kOvSet_CompressorBandNbr, 3}}},
    };
    for (const UnheardCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::uint32_t rate = test.spec.rate;
        const std::size_t before = rate, after = rate;
        CTestStream switched(test.spec, test.opened);
        CTestStream unswitched(test.spec, test.opened);
        const Channels programme = Programme(switched.Inputs(), before + after, rate);
        switched.Run(Cut(programme, 0, before));
        unswitched.Run(Cut(programme, 0, before));

        switched.Change(test.switched);
        const Channels heard = switched.Run(Cut(programme, before, after));
        const Channels meant = unswitched.Run(Cut(programme, before, after));
        const std::size_t window = rate * kWindowMs / 1000;
        double worstDb = -300;
        for (std::size_t channel = 0; channel < heard.size(); ++channel) {
            for (std::size_t start = 0; start + window <= after; start += window)
                worstDb = std::max(worstDb, ErrorDb(std::span(heard[channel]).subspan(start, window),
                                                    std::span(meant[channel]).subspan(start, window)));
        }
        RecordProperty(test.name, std::to_string(worstDb));
        EXPECT_LT(worstDb, -100);
    }
}

} // namespace
} // namespace Testing
