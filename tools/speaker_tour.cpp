// Writes the demonstration's signal: a 7.1 file in which bursts of pink noise visit each speaker, clockwise, and
// end on the subwoofer with noise below 120 Hz.
#include "foundation/signal/biquad.h"
#include "foundation/speakers.h"
#include "host/engine/media_types.h"
#include "host/files/wav_writer.h"

#include <array>
#include <bit>
#include <cmath>
#include <iostream>
#include <random>

namespace {

using namespace Common;
using namespace OrvaneHost;
using namespace SignalPrimitives;

constexpr std::uint32_t kRateHz = 48000;
constexpr std::size_t kChannels = std::popcount(kLayout7Point1);
// A visit is 72000 frames or 1.5 s. Its three bursts of 14400 frames fill the first 0.9 s, and the
// remaining 0.6 s stay silent. The bursts must not outgrow the visit, or the copy in WriteTour
// would run past its buffer.
constexpr std::size_t kVisitFrames = kRateHz * 3 / 2;
constexpr std::size_t kBurstFrames = kRateHz * 3 / 10;
constexpr std::size_t kBursts = 3;
constexpr float kAttackSec = 0.003F;
constexpr float kDecaySec = 0.07F;
constexpr float kLevel = 0.08F;
constexpr float kSubwooferTopHz = 120;

struct Speaker {
    std::uint64_t bit;
    const char* name;
};

// The order sets when a speaker is heard, not its channel, which follows from its bit.
constexpr Speaker kTour[] = {
    {kSpeakerFrontLeft, "front left"},   {kSpeakerFrontCenter, "centre"},
    {kSpeakerFrontRight, "front right"}, {kSpeakerSideRight, "side right"},
    {kSpeakerBackRight, "back right"},   {kSpeakerBackLeft, "back left"},
    {kSpeakerSideLeft, "side left"},     {kSpeakerLowFrequency, "subwoofer, noise below 120 Hz"},
};

/// Paul Kellet's three-pole approximation.
class CPinkNoise {
public:
    // Adds three one-pole low passes with staggered corners and some plain white noise, which
    // together fall by about 3 dB per octave. The poles carry over between calls, so samples must
    // be drawn in sequence.
    float Next()
    {
        const float white = m_white(m_random);
        m_low = 0.99765F * m_low + 0.0990460F * white;
        m_middle = 0.96300F * m_middle + 0.2965164F * white;
        m_high = 0.57000F * m_high + 1.0526913F * white;
        return m_low + m_middle + m_high + 0.1848F * white;
    }

private:
    // Default-seeded, so each run draws the same sequence.
    std::mt19937 m_random;
    std::uniform_real_distribution<float> m_white{-1, 1};
    float m_low = 0;
    float m_middle = 0;
    float m_high = 0;
};

// A fourth-order Butterworth low pass: the low-frequency channel carries only the deepest notes, and so does its slot.
CBiQuadCascade SubwooferFilter()
{
    // The Q values of the two pole pairs, 1 / (2 cos 22.5°) and 1 / (2 cos 67.5°). They work as a
    // set: another order of filter needs other values in both sections.
    constexpr float kQualities[] = {0.54119610F, 1.3065630F};
    CBiQuadCascade cascade(std::size(kQualities), 1);
    for (std::size_t section = 0; section < std::size(kQualities); ++section) {
        BiQuadTaps taps;
        Ignore(BiQuadParameters{BiQuadType::LowPass, kSubwooferTopHz, kQualities[section]}.GenTaps(kRateHz, taps));
        cascade.SetTaps(section, taps);
    }
    return cascade;
}

// A sharp onset is what the ear places best.
float Envelope(std::size_t frame)
{
    // The remainder restarts the envelope with every burst. It rises from 0 to about 0.96 at 3 ms
    // and has decayed to about 0.014 by the end at 0.3 s, so the drop to zero at the next start is
    // small.
    const float timeSec = static_cast<float>(frame % kBurstFrames) / kRateHz;
    return std::min(timeSec / kAttackSec, 1.0F) * std::exp(-timeSec / kDecaySec);
}

Outcome WriteTour(const char* fileName)
{
    CWavWriter writer;
    CPinkNoise noise;
    CBiQuadCascade subwooferFilter = SubwooferFilter();
    RETURN_IF_PROBLEM(writer.Create(fileName, FloatFormat(kRateHz, kLayout7Point1)));
    double startSec = 0;
    for (const Speaker& speaker : kTour) {
        // Samples are interleaved in the order of the mask's bits, so a speaker's channel is the
        // number of layout bits below its own: with three below, it is channel 3. This needs a
        // single bit that is part of the layout.
        const std::size_t channel = std::popcount(kLayout7Point1 & (speaker.bit - 1));
        std::vector<float> burst(kBursts * kBurstFrames);
        for (float& sample : burst)
            sample = noise.Next();
        // Filtered in place and before the envelope, so that the filter does not soften the onset.
        if (speaker.bit == kSpeakerLowFrequency) {
            const std::array lane = {burst.data()};
            subwooferFilter.Process(lane, lane, burst.size());
        }
        // Starts zeroed, which keeps the other channels and the pause after the bursts silent.
        std::vector<float> samples(kVisitFrames * kChannels);
        for (std::size_t frame = 0; frame < burst.size(); ++frame)
            samples[frame * kChannels + channel] = kLevel * Envelope(frame) * burst[frame];
        RETURN_IF_PROBLEM(writer.Write(samples));
        std::cout << Formatted("%4.1f s  %s\n", startSec, speaker.name);
        // Steps of 1.5 are exact in binary, so the printed times do not drift: 0.0, 1.5, and so on
        // to 10.5 for the subwoofer.
        startSec += double{kVisitFrames} / kRateHz;
    }
    return writer.Finish();
}

} // namespace

int main(int count, char** arguments)
{
    const Outcome problem = count == 2 ? WriteTour(arguments[1]) : Misuse("usage: orvane-speaker-tour OUT.wav");
    if (problem)
        std::cerr << problem->text << '\n';
    // An empty outcome means success and exits with 0; otherwise the problem's status becomes the
    // exit code.
    return problem ? static_cast<int>(problem->status) : 0;
}
