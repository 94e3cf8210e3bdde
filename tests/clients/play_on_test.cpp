// A unit that stays in use plays on unbroken whatever else changes: a switch that changes no sample is not heard at
// all, and an effect that comes in has heard the input first, so that it fades in settled.
#include "tests/clients/test_stream.h"

#include <cmath>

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

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kWatched = kRate * 9 / 10; ///< after a switch
constexpr std::size_t kTaps = 1023;
constexpr double kThumpDb = -60; ///< bass under the programme's level; a filter started from rest gives some -45

/// A low-pass windowed sinc at 600 Hz under a Kaiser window of beta 14: flat below 300 Hz, and some 130 dB down above
/// 900 Hz.
const std::vector<double>& LowPass()
{
    static const std::vector<double> kernel = KaiserLowPass(600, kRate, kTaps, 14);
    return kernel;
}

/// Noise from 2 to 6 kHz on each channel at about -20 dB, faded in so that its start is no thump either.
const Channels& TrebleProgramme()
{
    static const Channels programme = FadedBandNoise(2, std::size_t{1} << 17, 2000, 6000, kRate, 11, kRate / 10, 130);
    return programme;
}

/// The peak below 600 Hz of the frames from `start` on, which is at least half the filter's length, relative to their
/// RMS, over all channels. The bass moves slowly enough to be looked at every fourth frame.
double BassPeakDb(const Channels& output, std::size_t start)
{
    double peak = 0, energy = 0, count = 0;
    for (const Signal& channel : output) {
        for (std::size_t i = start; i + kTaps / 2 < channel.size(); ++i) {
            energy += static_cast<double>(channel[i]) * channel[i];
            ++count;
            if (i % 4 != 0)
                continue;
            double sum = 0;
            for (std::size_t k = 0; k < kTaps; ++k)
                sum += LowPass()[k] * channel[i + kTaps / 2 - k];
            peak = std::max(peak, std::abs(sum));
        }
    }
    return energy == 0 ? -300 : ToDb(peak / std::sqrt(energy / count));
}

/// The bass of a stream opened with `opened` over the time that follows a switch to `switched`, if any.
double BassAfterDb(const StreamSpec& spec, const Settings& opened, const Settings& switched)
{
    CTestStream stream(spec, opened);
    Channels output = stream.Run(Cut(TrebleProgramme(), 0, kRate));
    if (!switched.empty())
        stream.Change(switched);
    const Channels after = stream.Run(Cut(TrebleProgramme(), kRate, kWatched + kTaps));
    for (std::size_t channel = 0; channel < output.size(); ++channel) {
        output[channel].erase(output[channel].begin(), output[channel].end() - kTaps);
        output[channel].insert(output[channel].end(), after[channel].begin(), after[channel].end());
    }
    return BassPeakDb(output, kTaps);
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
        {"voice chat filter gain while off",
         {RenderCommunication},
         {{kOvSet_CommunicationFilterState, 0}},
         {{kOvSet_CommunicationFilter1GainDb, 6}}},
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

TEST_F(PlayOn, AnEffectSwitchedOnHasHeardTheInputAndComesInWithoutAThump)
{
    EXPECT_LT(BassPeakDb(TrebleProgramme(), kRate), -120);
    const struct {
        const char* name;
        StreamSpec spec;
        Settings opened;
        Settings switched;
    } cases[] = {
        {"equaliser with 31 Hz at +12 dB", {Render}, {{kOvSet_EQ31HzGainDB, 12}}, {{kOvSet_EQState, 1}}},
        {"bass boost", {Render}, {{kOvSet_BassBoostGainDB, 12}}, {{kOvSet_BassBoostState, 1}}},
        {"multiband compressor", {Render}, {}, {{kOvSet_CompressorState, 1}}},
        {"correction equaliser",
         {RenderGlobal},
         {{kOvSet_CorrectionParametricEqFilter1GainDb, 6}},
         {{kOvSet_CorrectionParametricEqState, 1}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const double switchedDb = BassAfterDb(test.spec, test.opened, test.switched);
        const double unswitchedDb =
            std::max(BassAfterDb(test.spec, test.opened, {}), BassAfterDb(test.spec, test.opened + test.switched, {}));
        RecordProperty(test.name, std::to_string(switchedDb) + " " + std::to_string(unswitchedDb));
        EXPECT_TRUE(switchedDb < kThumpDb || switchedDb < unswitchedDb + 20)
            << "switched " << switchedDb << " dB, unswitched " << unswitchedDb;
    }
}

} // namespace
} // namespace Testing
