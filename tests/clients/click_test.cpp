// A change of a running stream is heard as the change, never as a click: a hard cut between two outputs, or a gain
// that steps, spreads over the whole band, while the programme here holds nothing above 1 kHz.
#include "tests/clients/test_stream.h"

#include <cmath>
#include <numbers>

namespace Testing {
namespace {

using enum EClientType;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kWarmUp = kRate;
constexpr std::size_t kWatched = kRate * 9 / 10; ///< after each change
constexpr std::size_t kTaps = 255;
constexpr double kInaudibleDb = -50; ///< treble under the programme's level

/// A high-pass windowed sinc under a Kaiser window of beta 12: its stop band lies some 115 dB down below 6.6 kHz, and
/// its pass band is flat above 8 kHz.
const std::vector<double>& HighPass()
{
    static const std::vector<double> kernel = Complement(KaiserLowPass(7300, kRate, kTaps, 12));
    return kernel;
}

double HighPassGainDb(double hz)
{
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < kTaps; ++i)
        sum += HighPass()[i] * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
    return 20 * std::log10(std::abs(sum));
}

/// Uncorrelated noise on each channel at about -20 dB, made of bins from 20 Hz to 1 kHz only, and faded in so that
/// its start is no click either.
const Channels& Programme()
{
    static const Channels programme = FadedBandNoise(8, std::size_t{1} << 18, 20, 1000, kRate, 7, kRate / 20, 260);
    return programme;
}

/// The peak above 8 kHz in `length` frames from `start`, relative to their RMS, over all channels.
double HighPeakDb(const Channels& output, std::size_t start, std::size_t length)
{
    double peak = 0, energy = 0;
    for (const Signal& channel : output) {
        for (std::size_t i = start; i < start + length; ++i) {
            std::array<double, 4> sums{};
            for (std::size_t k = 0; k < kTaps; ++k)
                sums[k % 4] += HighPass()[k] * channel[i + kTaps / 2 - k];
            peak = std::max(peak, std::abs(sums[0] + sums[1] + sums[2] + sums[3]));
            energy += static_cast<double>(channel[i]) * channel[i];
        }
    }
    const double rms = std::sqrt(energy / static_cast<double>(length * output.size()));
    return rms == 0 ? -300 : ToDb(peak / rms);
}

struct ClickCase {
    const char* name;
    StreamSpec spec;
    Settings before;
    Settings after;
};

/// The treble of each watched window: after the change, and after the change back.
struct Treble {
    double thereDb;
    double backDb;
};

Channels InputFor(const StreamSpec& spec, std::size_t from, std::size_t frames)
{
    Channels input;
    for (std::size_t channel = 0; channel < static_cast<std::size_t>(std::popcount(spec.input)); ++channel)
        input.emplace_back(Programme()[channel].begin() + static_cast<std::ptrdiff_t>(from),
                           Programme()[channel].begin() + static_cast<std::ptrdiff_t>(from + frames));
    return input;
}

/// Runs the programme through a stream opened with `opened`, changed to `there` after the warm-up and to `back` after
/// the first watched window; an empty change leaves the stream alone. A device's setting goes to its store too.
/// `running`, if any, is set in the first tenth of the warm-up, once the stream plays: nothing is laid out for it
/// while the stream opens.
Treble Measure(const StreamSpec& spec, const Settings& opened, const Settings& there, const Settings& back,
               const Settings& running = {})
{
    constexpr std::size_t kRunning = kWarmUp / 10;
    CTestStream stream(spec, opened);
    Channels output = stream.Run(InputFor(spec, 0, kRunning));
    const auto run = [&](std::size_t from, std::size_t frames) {
        const Channels more = stream.Run(InputFor(spec, from, frames));
        for (std::size_t channel = 0; channel < output.size(); ++channel)
            output[channel].insert(output[channel].end(), more[channel].begin(), more[channel].end());
    };
    if (!running.empty())
        stream.Change(running);
    run(kRunning, kWarmUp - kRunning);
    const auto change = [&](const Settings& settings) {
        Settings ofDevice;
        std::ranges::copy_if(settings, std::back_inserter(ofDevice), [](const Setting& setting) {
            return Describe(setting.id).source == SettingSource::Device;
        });
        stream.WriteToDevice(ofDevice);
        if (!settings.empty())
            stream.Change(settings);
    };
    // The stream leaves the device's store as it found it: a base that it was opened with goes back there.
    if (const auto base = std::ranges::find(opened, kOvSet_Device3DDatabaseId, &Setting::id); base != opened.end())
        change({*base});
    change(there);
    run(kWarmUp, kWatched);
    change(back);
    run(kWarmUp + kWatched, kWatched + kTaps);
    return {HighPeakDb(output, kWarmUp, kWatched), HighPeakDb(output, kWarmUp + kWatched, kWatched)};
}

std::vector<ClickCase> ClickCases()
{
    const StreamSpec stereo{Render};
    const Settings room = {{kOvSet_HpVirtualSurroundState, 1}, {kOvSet_ReverbState, 1}, {kOvSet_ReverbFilterId, 2}};
    const Settings surround = {{kOvSet_HpVirtualSurroundState, 1}};
    const Settings radarGain = {
        {kOvSet_SonicMapperGainState, 1},
        {kOvSet_SonicMapperGainBiquadCoef,
         std::vector<float>{1, 0, 0, 8, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 8, 0, 0, 1, 0, 0, 8, 0, 0}}};
    const Settings correction = {{kOvSet_CorrectionParametricEqState, 1},
                                 {kOvSet_CorrectionParametricEqFilter6GainDb, -12}};

    return {
        {"room", stereo, room, {{kOvSet_ReverbFilterId, 5}}},
        {"reverberation", stereo, room, {{kOvSet_ReverbState, 0}}},
        {"reverberation gain", stereo, room, {{kOvSet_ReverbGainDB, -9}}},
        {"surround", stereo, room, {{kOvSet_HpVirtualSurroundState, 0}}},
        {"surround of 7.1", {Render, k71}, surround, {{kOvSet_HpVirtualSurroundState, 0}}},
        {"device base", {Render, k71}, surround, {{kOvSet_Device3DDatabaseId, 2}}},
        {"speaker positions",
         {Render, k71},
         surround,
         {{kOvSet_ChannelPositionFrontLeft71, 55}, {kOvSet_ChannelPositionSideRight71, -120}}},
        {"processing", stereo, room, {{kOvSet_OrvaneRenderState, 0}}},
        {"stream output gain", stereo, room, {{kOvSet_StreamOutputGainDB, -12}}},
        {"stream input gain", stereo, {}, {{kOvSet_StreamInputGainDB, -12}}},
        {"channel gain", stereo, {}, {{kOvSet_GainDBFrontLeft, -12}}},
        {"volume", stereo, {}, {{kOvSet_RenderVolumeSupportDB, -12}}},
        {"volume boost", stereo, {{kOvSet_VolumeBoostGainDB, 6}}, {{kOvSet_VolumeBoostState, 1}}},
        {"volume boost gain", stereo, {{kOvSet_VolumeBoostState, 1}}, {{kOvSet_VolumeBoostGainDB, 6}}},
        {"bass boost", stereo, {{kOvSet_BassBoostGainDB, 12}}, {{kOvSet_BassBoostState, 1}}},
        {"equaliser", stereo, {{kOvSet_EQ250HzGainDB, 12}}, {{kOvSet_EQState, 1}}},
        {"multiband compressor", stereo, {}, {{kOvSet_CompressorState, 1}}},
        {"clarity", stereo, {{kOvSet_ClarityVoiceGainDB, 12}}, {{kOvSet_ClarityState, 1}}},
        {"widening", stereo, surround, {{kOvSet_StereoWideningState, 0}}},
        {"upmix", {Render, kStereo, k51}, {}, {{kOvSet_UpmixState, 1}}},
        {"sound radar", stereo, radarGain, {{kOvSet_SonicMapperProcessingState, 1}}},
        {"meter", stereo, {}, {{kOvSet_VUMeterState, 1}}},
        {"stream limiter", stereo, {{kOvSet_StreamOutputGainDB, 24}}, {{kOvSet_StreamLimiterState, 0}}},
        {"system sounds' gain", {RenderSystem}, {}, {{kOvSet_StreamOutputGainDB, -12}}},
        {"master output gain", {RenderGlobal}, {}, {{kOvSet_MasterOutputGainDB, -12}}},
        {"master input gain", {RenderGlobal}, {}, {{kOvSet_MasterInputGainDB, -12}}},
        {"correction equaliser", {RenderGlobal}, {correction.back()}, {correction.front()}},
        {"device filters",
         {RenderGlobal},
         {{kOvSet_DeviceOptimizationFilterFL, Delayed(Impulse(64), 40)}},
         {{kOvSet_UseDeviceOptimizationFilter, 1}}},
        {"device filter",
         {RenderGlobal},
         {{kOvSet_UseDeviceOptimizationFilter, 1}},
         {{kOvSet_DeviceOptimizationFilterFL, Delayed(Impulse(64), 40)}}},
        {"endpoint processing", {RenderGlobal}, correction, {{kOvSet_OrvaneRenderState, 0}}},
        {"master limiter", {RenderGlobal}, {{kOvSet_MasterOutputGainDB, 24}}, {{kOvSet_MasterLimiterState, 0}}},
        {"chat processing", {RenderCommunication}, {}, {{kOvSet_OrvaneRenderCommunicationsState, 0}}},
        {"chat output gain", {RenderCommunication}, {}, {{kOvSet_CommunicationStreamOutputGainDB, -12}}},
        {"chat input gain", {RenderCommunication}, {}, {{kOvSet_CommunicationStreamInputGainDB, -12}}},
        {"chat noise reduction", {RenderCommunication}, {}, {{kOvSet_CommunicationAmbientNRState, 0}}},
        {"chat gate", {RenderCommunication}, {}, {{kOvSet_CommunicationNoiseGateState, 0}}},
        {"chat compressor", {RenderCommunication}, {}, {{kOvSet_CommunicationCompressorState, 0}}},
        {"chat filters", {RenderCommunication}, {}, {{kOvSet_CommunicationFilterState, 0}}},
        {"microphone processing", {Capture}, {}, {{kOvSet_OrvaneCaptureState, 0}}},
        {"microphone volume", {Capture}, {}, {{kOvSet_CaptureVolumeSupportDB, -12}}},
        {"microphone noise reduction", {Capture}, {}, {{kOvSet_AmbientNRState, 0}}},
        {"microphone gate", {Capture}, {}, {{kOvSet_NoiseGateState, 0}}},
        {"microphone compressor", {Capture}, {}, {{kOvSet_CaptureCompressorState, 0}}},
        {"microphone multiband compressor", {Capture}, {}, {{kOvSet_CapMBCompState, 1}}},
        {"microphone mono mix", {Capture}, {}, {{kOvSet_ForceMonoMixState, 1}}},
    };
}

/// What `changes` would set back: the value that `before` gives, or the default.
Settings Undone(const Settings& before, const Settings& changes)
{
    Settings undone;
    for (const Setting& change : changes) {
        const auto earlier = std::ranges::find(before, change.id, &Setting::id);
        if (earlier != before.end()) {
            undone.push_back(*earlier);
        } else {
            const SettingDescriptor& row = Describe(change.id);
            if (row.type == ValueType::FloatArray)
                undone.emplace_back(change.id, std::vector<float>{1});
            else if (row.type == ValueType::Float)
                undone.emplace_back(change.id, row.defaultValue.As<float>());
            else
                undone.emplace_back(change.id, row.defaultValue.As<std::int32_t>());
        }
    }
    return undone;
}

using Clicks = CClientFixture;

TEST_F(Clicks, TheMeasureSeesOnlyTheTreble)
{
    EXPECT_LT(HighPassGainDb(5000), -110);
    EXPECT_LT(HighPassGainDb(1000), -110);
    for (const double hz : {8000.0, 12000.0, 23000.0})
        EXPECT_NEAR(HighPassGainDb(hz), 0, 0.01) << hz;
    EXPECT_NEAR(RmsDb(Programme()[3]), -20, 1);

    // A tone that stops at its crest is heard above 8 kHz.
    Channels tone{Sine(3 * kWatched, 400, kRate, 0.1)};
    EXPECT_LT(HighPeakDb(tone, kWatched, kWatched), -110);
    std::fill(tone[0].begin() + kWatched + kWatched / 2 + 30, tone[0].end(), 0.0f);
    EXPECT_GT(HighPeakDb(tone, kWatched, kWatched), -20);
    EXPECT_LT(HighPeakDb({Programme()[0]}, kWarmUp, kWatched), -110);
}

TEST_F(Clicks, NoChangeOfARunningStreamClicks)
{
    for (const ClickCase& test : ClickCases()) {
        SCOPED_TRACE(test.name);
        const Treble switched = Measure(test.spec, test.before, test.after, Undone(test.before, test.after));
        const double worst = std::max(switched.thereDb, switched.backDb);
        RecordProperty(test.name, std::to_string(switched.thereDb) + " " + std::to_string(switched.backDb));
        if (worst < kInaudibleDb)
            continue;

        // Treble that the effect makes of itself is no click.
        const Treble plain = Measure(test.spec, test.before, {}, {});
        const Treble plainAfter = Measure(test.spec, test.before + test.after, {}, {});
        const double unswitched = std::max({plain.thereDb, plain.backDb, plainAfter.thereDb, plainAfter.backDb});
        EXPECT_LT(worst, unswitched + 20)
            << "switched " << switched.thereDb << " and back " << switched.backDb << " dB, unswitched " << unswitched;
    }
}

TEST_F(Clicks, APlainStreamsFirstLongRoomFillsWithoutAClick)
{
    // A plain stereo stream keeps no memory aside for a long room: the history of a room longer than any it played
    // reaches back only as far as what was kept, and all before that is silence to the new room.
    const StreamSpec stereo{Render};
    const Settings shortRoom = {
        {kOvSet_HpVirtualSurroundState, 1}, {kOvSet_ReverbState, 1}, {kOvSet_ReverbFilterId, 0}};
    const Treble plain = Measure(stereo, {}, {}, {}, shortRoom);
    for (const std::int32_t room : {2, 4, 5}) {
        SCOPED_TRACE(room);
        const Settings longRoom = {{kOvSet_ReverbFilterId, room}};
        const Treble switched = Measure(stereo, {}, longRoom, {{kOvSet_ReverbFilterId, 0}}, shortRoom);
        const double worst = std::max(switched.thereDb, switched.backDb);
        RecordProperty("room " + std::to_string(room),
                       std::to_string(switched.thereDb) + " " + std::to_string(switched.backDb));
        if (worst < kInaudibleDb)
            continue;
        const Treble plainAfter = Measure(stereo, {}, {}, {}, shortRoom + longRoom);
        const double unswitched = std::max({plain.thereDb, plain.backDb, plainAfter.thereDb, plainAfter.backDb});
        EXPECT_LT(worst, unswitched + 20)
            << "switched " << switched.thereDb << " and back " << switched.backDb << " dB, unswitched " << unswitched;
    }
}

} // namespace
} // namespace Testing
