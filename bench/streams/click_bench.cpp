// What a switch in a running stream adds above 8 kHz: noise with nothing above 1 kHz goes in, so whatever comes out up
// there is the switch's. It prints bare figures, for scripts/bench to lay out.
#include "bench/streams/rig.h"
#include "foundation/speakers.h"
#include "platform/console.h"
#include "tests/clients/switch_measures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace Bench {
namespace {

using namespace OrvaneSettings;

constexpr std::uint32_t kRateHz = 48000;
constexpr std::size_t kOutputChannels = 2;
constexpr std::size_t kWindowFrames = kRateHz * 9 / 10;
constexpr std::size_t kFirstSwitchSec = 3;  // once the room has filled
constexpr std::size_t kSecondSwitchSec = 6; // back
constexpr std::size_t kEndSec = kSecondSwitchSec + 1;

struct Case {
    std::string_view name; ///< as scripts/bench gives it
    std::uint64_t inputLayout;
    Settings away; ///< what the stream opens with, and is switched back to
    Settings there;
};

/// Headphones, surround and reverberation on, in room 2; what the cases switch is set in each.
const Workload kWorkload{.switches = {{kOvSet_HpVirtualSurroundState, true}, {kOvSet_ReverbState, true}},
                         .parameters = {{kOvSet_ReverbFilterId, 2}}};

const Case kCases[] = {
    {"unswitched", Common::kLayoutStereo, {}, {}},
    {"room", Common::kLayoutStereo, {{kOvSet_ReverbFilterId, 2}}, {{kOvSet_ReverbFilterId, 5}}},
    {"reverberation", Common::kLayoutStereo, {{kOvSet_ReverbState, true}}, {{kOvSet_ReverbState, false}}},
    {"surround",
     Common::kLayoutStereo,
     {{kOvSet_HpVirtualSurroundState, true}},
     {{kOvSet_HpVirtualSurroundState, false}}},
    {"gain", Common::kLayoutStereo, {{kOvSet_StreamOutputGainDB, 0.0f}}, {{kOvSet_StreamOutputGainDB, -12.0f}}},
    {"processing", Common::kLayoutStereo, {{kOvSet_OrvaneRenderState, true}}, {{kOvSet_OrvaneRenderState, false}}},
    {"unswitched-7.1", Common::kLayout7Point1, {}, {}},
    {"surround-7.1",
     Common::kLayout7Point1,
     {{kOvSet_HpVirtualSurroundState, true}},
     {{kOvSet_HpVirtualSurroundState, false}}},
    {"base", Common::kLayoutStereo, {{kOvSet_Device3DDatabaseId, 0}}, {{kOvSet_Device3DDatabaseId, 1}}},
};

/// In dB, of what passes the catalogue table's high-pass of order 10 at 8 kHz in a window.
struct HighShare {
    double energyDb = -HUGE_VAL; ///< over all of the window's energy
    double peakDb = -HUGE_VAL;   ///< its largest square over the window's mean power
};

/// Each of the loudest of the windows, which are summed over the channels.
HighShare MeasureHighShare(const std::vector<std::vector<double>>& channels,
                           std::initializer_list<std::size_t> windowFrames)
{
    const Testing::CBandFilter highPass(kRateHz, Testing::Probe::Click);
    std::vector<std::vector<double>> filtered = channels;
    for (std::vector<double>& channel : filtered)
        highPass.Filter(channel);

    HighShare loudest;
    for (const std::size_t begin : windowFrames) {
        double high = 0, all = 0, peak = 0;
        for (std::size_t index = 0; index < channels.size(); ++index) {
            for (std::size_t frame = begin; frame < begin + kWindowFrames; ++frame) {
                high += filtered[index][frame] * filtered[index][frame];
                peak = std::max(peak, filtered[index][frame] * filtered[index][frame]);
                all += channels[index][frame] * channels[index][frame];
            }
        }
        const double meanPower = all / static_cast<double>(kWindowFrames * channels.size());
        loudest.energyDb = std::max(loudest.energyDb, 10 * std::log10(high / all));
        loudest.peakDb = std::max(loudest.peakDb, 10 * std::log10(peak / meanPower));
    }
    return loudest;
}

/// Of interleaved samples.
std::vector<std::vector<double>> Channels(std::span<const float> samples, std::size_t count)
{
    std::vector<std::vector<double>> channels(count);
    for (std::size_t index = 0; index < samples.size(); ++index)
        channels[index % count].push_back(samples[index]);
    return channels;
}

/// A second that repeats without a seam: every whole frequency from 1 to 999 Hz, at one amplitude and a random phase in
/// each channel, so that nothing of it lies above 1 kHz.
Sound LowNoise(std::uint64_t layout)
{
    constexpr std::size_t kTopHz = 999;
    constexpr double kRms = 0.05;
    const double amplitude = kRms * std::sqrt(2.0 / kTopHz);
    std::vector<double> sine(kRateHz);
    for (std::size_t index = 0; index < kRateHz; ++index)
        sine[index] = amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(index) / kRateHz);

    Sound sound{OrvaneHost::FloatFormat(kRateHz, static_cast<std::uint32_t>(layout)), {}};
    const std::size_t channels = sound.format.dwSamplesPerFrame;
    sound.samples.resize(kRateHz * channels);
    std::mt19937 random(1);
    std::vector<double> channel(kRateHz);
    for (std::size_t index = 0; index < channels; ++index) {
        std::ranges::fill(channel, 0.0);
        for (std::size_t hz = 1; hz <= kTopHz; ++hz) {
            // Whole periods fit in the second, so the phase steps through the table exactly.
            for (std::size_t frame = 0, phase = random() % kRateHz; frame < kRateHz; ++frame) {
                channel[frame] += sine[phase];
                phase = phase + hz < kRateHz ? phase + hz : phase + hz - kRateHz;
            }
        }
        for (std::size_t frame = 0; frame < kRateHz; ++frame)
            sound.samples[frame * channels + index] = static_cast<float>(channel[frame]);
    }
    return sound;
}

/// Ends the program unless the measures give sines the closed form's gain, and the noise that goes in nothing.
void CheckMeasures()
{
    constexpr double kToleranceDb = 0.01;
    constexpr double kNothingDb = -110;
    const Testing::CBandFilter highPass(kRateHz, Testing::Probe::Click);
    // An odd frequency takes so many phases that the largest sample is the sine's peak.
    for (const double hz : {2001.0, 4001.0, 7001.0, 8001.0, 9001.0, 12001.0, 20001.0}) {
        std::vector<double> sine(2 * kWindowFrames);
        for (std::size_t frame = 0; frame < sine.size(); ++frame)
            sine[frame] = std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / kRateHz);
        const HighShare measured = MeasureHighShare({sine}, {kWindowFrames});
        const double gainDb = 10 * std::log10(highPass.PowerGain(hz));
        const double peakDb = gainDb + 10 * std::log10(2.0); // a sine's peak power is twice its mean
        if (!(std::abs(measured.energyDb - gainDb) < kToleranceDb && std::abs(measured.peakDb - peakDb) < kToleranceDb))
            Require(OrvaneHost::Failure("the high-pass gives %.3f and %.3f dB at %.0f Hz, not %.3f and %.3f",
                                        measured.energyDb, measured.peakDb, hz, gainDb, peakDb));
    }
    // Twice over, so that the window begins once the filter has settled.
    const std::vector<float> noise = LowNoise(Common::kLayoutStereo).samples;
    std::vector<float> twice = noise;
    twice.insert(twice.end(), noise.begin(), noise.end());
    const HighShare measured = MeasureHighShare(Channels(twice, 2), {kRateHz});
    if (!(measured.energyDb < kNothingDb && measured.peakDb < kNothingDb))
        Require(OrvaneHost::Failure("the noise has %.1f dB above the edge, and peaks at %.1f dB", measured.energyDb,
                                    measured.peakDb));
}

/// What the output has above 8 kHz within 0.9 s after the switch there and after the one back, the louder of the two.
HighShare MeasureClick(const Case& change)
{
    const Sound sound = LowNoise(change.inputLayout);
    CRig rig(kWorkload);
    rig.Change(change.away);
    CStream& stream = rig.Open(sound);
    std::vector<float> output;
    output.reserve(kEndSec * kRateHz * kOutputChannels);
    const auto playUntil = [&](std::size_t seconds) {
        while (output.size() < seconds * kRateHz * kOutputChannels) {
            stream.Play();
            output.insert(output.end(), stream.Output().begin(), stream.Output().end());
        }
    };
    playUntil(kFirstSwitchSec);
    rig.Change(change.there);
    playUntil(kSecondSwitchSec);
    rig.Change(change.away);
    playUntil(kEndSec);
    return MeasureHighShare(Channels(output, kOutputChannels), {kFirstSwitchSec * kRateHz, kSecondSwitchSec * kRateHz});
}

} // namespace
} // namespace Bench

int main(int count, char** arguments)
{
    using namespace Bench;
    const std::vector<std::string> words = Platform::ProgramArguments(count, arguments);
    const auto found = words.size() == 1 ? std::ranges::find(kCases, words[0], &Case::name) : std::end(kCases);
    if (found == std::end(kCases))
        Require(OrvaneHost::Misuse("Arguments: SWITCH, as in scripts/bench"));
    CheckMeasures();
    const HighShare click = MeasureClick(*found);
    PrintFigures({click.energyDb, click.peakDb});
    return 0;
}
