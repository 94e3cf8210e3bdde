// Writes the demonstration's signal: a 7.1 file in which bursts of pink noise visit each speaker, clockwise.
#include "foundation/speakers.h"
#include "host/engine/media_types.h"
#include "host/files/wav_writer.h"

#include <bit>
#include <cmath>
#include <iostream>
#include <random>

namespace {

using namespace Common;
using namespace OrvaneHost;

constexpr std::uint32_t kRateHz = 48000;
constexpr std::size_t kChannels = std::popcount(kLayout7Point1);
constexpr std::size_t kVisitFrames = kRateHz * 3 / 2;
constexpr std::size_t kBurstFrames = kRateHz * 3 / 10;
constexpr std::size_t kBursts = 3;
constexpr float kAttackSec = 0.003F;
constexpr float kDecaySec = 0.07F;
constexpr float kLevel = 0.08F;

struct Speaker {
    std::uint64_t bit;
    const char* name;
};

constexpr Speaker kTour[] = {
    {kSpeakerFrontLeft, "front left"}, {kSpeakerFrontCenter, "centre"},     {kSpeakerFrontRight, "front right"},
    {kSpeakerSideRight, "side right"}, {kSpeakerBackRight, "back right"},   {kSpeakerBackLeft, "back left"},
    {kSpeakerSideLeft, "side left"},   {kSpeakerLowFrequency, "subwoofer"},
};

/// Paul Kellet's three-pole approximation.
class CPinkNoise {
public:
    float Next()
    {
        const float white = m_white(m_random);
        m_low = 0.99765F * m_low + 0.0990460F * white;
        m_middle = 0.96300F * m_middle + 0.2965164F * white;
        m_high = 0.57000F * m_high + 1.0526913F * white;
        return m_low + m_middle + m_high + 0.1848F * white;
    }

private:
    std::mt19937 m_random;
    std::uniform_real_distribution<float> m_white{-1, 1};
    float m_low = 0;
    float m_middle = 0;
    float m_high = 0;
};

// A sharp onset is what the ear places best.
float Envelope(std::size_t frame)
{
    const float timeSec = static_cast<float>(frame % kBurstFrames) / kRateHz;
    return std::min(timeSec / kAttackSec, 1.0F) * std::exp(-timeSec / kDecaySec);
}

Outcome WriteTour(const char* fileName)
{
    CWavWriter writer;
    CPinkNoise noise;
    RETURN_IF_PROBLEM(writer.Create(fileName, FloatFormat(kRateHz, kLayout7Point1)));
    double startSec = 0;
    for (const Speaker& speaker : kTour) {
        const std::size_t channel = std::popcount(kLayout7Point1 & (speaker.bit - 1));
        std::vector<float> samples(kVisitFrames * kChannels);
        for (std::size_t frame = 0; frame < kBursts * kBurstFrames; ++frame)
            samples[frame * kChannels + channel] = kLevel * Envelope(frame) * noise.Next();
        RETURN_IF_PROBLEM(writer.Write(samples));
        std::cout << Formatted("%4.1f s  %s\n", startSec, speaker.name);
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
    return problem ? static_cast<int>(problem->status) : 0;
}
