#include "tests/support/signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace Testing {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kHopelessDb = 300;

} // namespace

Signal Noise(std::size_t frames, std::uint32_t seed, float amplitude)
{
    std::mt19937 random(seed);
    Signal noise(frames);
    for (float& sample : noise)
        sample = amplitude * (static_cast<float>(random() >> 8) * 0x1p-23f - 1);
    return noise;
}

Channels NoiseChannels(std::size_t channels, std::size_t frames, float amplitude)
{
    Channels noise;
    for (std::uint32_t seed = 1; seed <= channels; ++seed)
        noise.push_back(Noise(frames, seed, amplitude));
    return noise;
}

Signal Sine(std::size_t frames, double hz, double rate, double amplitude)
{
    const std::complex<double> step = std::polar(1.0, kTwoPi * hz / rate);
    std::complex<double> phasor = amplitude;
    Signal sine(frames);
    for (float& sample : sine) {
        sample = static_cast<float>(phasor.imag());
        phasor *= step;
    }
    return sine;
}

Signal Impulse(std::size_t frames, float height)
{
    Signal impulse(frames);
    impulse.at(0) = height;
    return impulse;
}

Signal Delayed(std::span<const float> signal, std::size_t frames, double gain)
{
    Signal delayed(signal.size());
    for (std::size_t i = frames; i < signal.size(); ++i)
        delayed[i] = static_cast<float>(signal[i - frames] * gain);
    return delayed;
}

Signal Mixed(std::span<const float> a, std::span<const float> b)
{
    Signal sum(a.size());
    std::ranges::transform(a, b, sum.begin(), std::plus());
    return sum;
}

Signal Convolved(std::span<const float> signal, std::span<const float> taps)
{
    Signal result(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        double sum = 0;
        for (std::size_t k = 0; k < taps.size() && k <= i; ++k)
            sum += static_cast<double>(taps[k]) * signal[i - k];
        result[i] = static_cast<float>(sum);
    }
    return result;
}

Signal Interleaved(const Channels& channels)
{
    Signal frames(channels.size() * channels.at(0).size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = channels[i % channels.size()].at(i / channels.size());
    return frames;
}

Channels Deinterleaved(std::span<const float> frames, std::size_t channels)
{
    Channels split(channels, Signal(frames.size() / channels));
    for (std::size_t i = 0; i < frames.size(); ++i)
        split[i % channels][i / channels] = frames[i];
    return split;
}

double ToDb(double amplitude)
{
    return amplitude == 0 ? -kHopelessDb : 20 * std::log10(amplitude);
}

double Peak(std::span<const float> signal)
{
    double peak = 0;
    for (const float sample : signal)
        peak = std::isnan(sample) ? HUGE_VAL : std::max<double>(peak, std::abs(sample));
    return peak;
}

double RmsDb(std::span<const float> signal)
{
    double energy = 0;
    for (const double sample : signal)
        energy += sample * sample;
    return ToDb(std::sqrt(energy / static_cast<double>(signal.size())));
}

double ErrorDb(std::span<const float> actual, std::span<const float> expected)
{
    if (actual.size() != expected.size() || !std::isfinite(Peak(actual)))
        return kHopelessDb;
    return RmsDb(Mixed(actual, Delayed(expected, 0, -1))) - RmsDb(expected);
}

std::complex<double> ResponseAt(std::span<const float> signal, double hz, double rate)
{
    const std::complex<double> step = std::polar(1.0, -kTwoPi * hz / rate);
    std::complex<double> phasor = 1;
    std::complex<double> sum = 0;
    for (const double sample : signal) {
        sum += sample * phasor;
        phasor *= step;
    }
    return sum;
}

double ToneDb(std::span<const float> signal, double hz, double rate)
{
    const auto length = static_cast<double>(signal.size());
    Signal windowed = Sine(signal.size(), 0.5, length, 1);
    for (std::size_t i = 0; i < signal.size(); ++i)
        windowed[i] *= windowed[i] * signal[i];
    return ToDb(4 * std::abs(ResponseAt(windowed, hz, rate)) / length);
}

} // namespace Testing
