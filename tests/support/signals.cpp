/*
 * Makes repeatable test signals and filter kernels, and measures signals with sums kept in double
 * precision. The measurements build on one another: ErrorDb adds a negated copy through Delayed
 * and Mixed and compares two RmsDb levels, while ToneDb windows the signal and passes it to
 * ResponseAt. No state outlives a call, and each random generator starts from a seed.
 */
#include "tests/support/signals.h"

#include "tests/support/reference_dft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace Testing {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kHopelessDb = 300;

/// The modified Bessel function I0, by its series.
double BesselI0(double x)
{
    double sum = 1, term = 1;
    // Each term is the one before times (x / 2k)², which avoids factorials: for x = 2 they are 1,
    // 1, 1/4, 1/36. The loop ends when a term is too small to change a double.
    for (int k = 1; term > 1e-20 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

std::vector<double> KaiserLowPass(double cutoffHz, double rate, std::size_t taps, double beta)
{
    const double centre = static_cast<double>(taps - 1) / 2;
    const double omega = kTwoPi * cutoffHz / rate;
    std::vector<double> kernel(taps);
    for (std::size_t i = 0; i < taps; ++i) {
        const double t = static_cast<double>(i) - centre;
        const double window = BesselI0(beta * std::sqrt(1 - (t / centre) * (t / centre))) / BesselI0(beta);
        // At t = 0 the sinc would be 0/0, so its limit is used: a cutoff at a quarter of the rate
        // gives 0.5.
        kernel[i] = window * (t == 0 ? omega / std::numbers::pi : std::sin(omega * t) / (std::numbers::pi * t));
    }
    return kernel;
}

std::vector<double> Complement(std::vector<double> lowPass)
{
    for (double& tap : lowPass)
        tap = -tap;
    // Added to the low-pass, this leaves 1 at the middle tap and 0 elsewhere. Only an odd length
    // has a true middle: 5 taps give index 2.
    lowPass[lowPass.size() / 2] += 1;
    return lowPass;
}

Channels FadedBandNoise(std::size_t channels, std::size_t frames, double lowHz, double highHz, double rate,
                        std::uint32_t seed, std::size_t fadeInFrames, double scale)
{
    const CReferenceDft dft(frames);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0, kTwoPi);
    // With 1000 frames at 48000 Hz, 4800 to 9600 Hz is bins 100 to 200, mirrored at 900 down to
    // 800. The band must start at bin 1 or above, as bin 0 has no mirror within the array.
    const auto first = static_cast<std::size_t>(static_cast<double>(frames) * lowHz / rate);
    const auto last = static_cast<std::size_t>(static_cast<double>(frames) * highHz / rate);
    Channels noise;
    for (std::size_t channel = 0; channel < channels; ++channel) {
        Complexes bins(frames);
        for (std::size_t k = first; k <= last; ++k) {
            // The conjugate mirror makes the inverse real, so taking real() below drops only
            // rounding. Phases are drawn on from one channel to the next, which keeps the channels
            // different.
            bins[k] = std::polar(1.0, phase(random));
            bins[frames - k] = std::conj(bins[k]);
        }
        const Complexes samples = dft.Inverse(bins);
        Signal& signal = noise.emplace_back(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double fade = std::sin(std::numbers::pi / 2 *
                                         std::min(1.0, static_cast<double>(i) / static_cast<double>(fadeInFrames)));
            signal[i] = static_cast<float>(fade * fade * samples[i].real() * scale);
        }
    }
    return noise;
}

Signal Noise(std::size_t frames, std::uint32_t seed, float amplitude)
{
    std::mt19937 random(seed);
    Signal noise(frames);
    // The top 24 bits fit a float exactly and scale to 0 up to just under 2, then shift to -1 up
    // to just under 1. The standard fixes the generator's output but not that of its
    // distributions.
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
    // Each sample turns the phasor by one step, and its imaginary part is the sine. At a quarter
    // of the rate that gives 0, a, 0, -a for amplitude a.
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
    // Stops at the shorter input, so where `b` ends early the sum stays 0.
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
    // With two channels, sample 5 is frame 2 of channel 1. A channel shorter than the first makes
    // at() throw.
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
    // A finite floor keeps level differences usable, where two infinities would subtract to NaN.
    return amplitude == 0 ? -kHopelessDb : 20 * std::log10(amplitude);
}

double Peak(std::span<const float> signal)
{
    double peak = 0;
    // std::max would pass over a NaN, so it becomes infinity, which no later sample can lower.
    // ErrorDb relies on this to detect it.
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
    // An error a thousandth the size of `expected` gives -60 dB. An exact match gives -300 less
    // the level of `expected`.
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
    // Half a sine period across the signal, squared in the loop below, makes a Hann window.
    Signal windowed = Sine(signal.size(), 0.5, length, 1);
    for (std::size_t i = 0; i < signal.size(); ++i)
        windowed[i] *= windowed[i] * signal[i];
    // The window averages 1/2 and a sine puts half its amplitude at +hz, hence the 4: amplitude
    // 0.5 over 48000 samples sums to about 6000, and 4 * 6000 / 48000 is 0.5 again.
    return ToDb(4 * std::abs(ResponseAt(windowed, hz, rate)) / length);
}

} // namespace Testing
