// Test signals, and plain double-precision measurements of them that owe nothing to the code under test.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace Testing {

using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

/// Uniform in -amplitude..amplitude, and the same for a seed on every build.
Signal Noise(std::size_t frames, std::uint32_t seed, float amplitude = 0.5f);

/// Uncorrelated noise on each channel.
Channels NoiseChannels(std::size_t channels, std::size_t frames, float amplitude = 0.5f);

Signal Sine(std::size_t frames, double hz, double rate, double amplitude = 0.5);
Signal Impulse(std::size_t frames, float height = 1);

/// Shifted by `frames` and scaled, at the same length.
Signal Delayed(std::span<const float> signal, std::size_t frames, double gain = 1);
Signal Mixed(std::span<const float> a, std::span<const float> b);

/// Direct convolution, cut to the length of `signal`.
Signal Convolved(std::span<const float> signal, std::span<const float> taps);

Signal Interleaved(const Channels& channels);
Channels Deinterleaved(std::span<const float> frames, std::size_t channels);

/// A low-pass windowed sinc of `taps` taps, an odd number, under a Kaiser window of `beta`: the higher that is, the
/// deeper the stop band and the wider the transition.
std::vector<double> KaiserLowPass(double cutoffHz, double rate, std::size_t taps, double beta);
/// The high-pass that with `lowPass` sums to a delay of half its length.
std::vector<double> Complement(std::vector<double> lowPass);

/// Uncorrelated noise on each channel with nothing outside `lowHz` to `highHz`, every bin there at `scale` times its
/// unit amplitude, faded in over `fadeInFrames` so that its start is nothing outside the band either.
Channels FadedBandNoise(std::size_t channels, std::size_t frames, double lowHz, double highHz, double rate,
                        std::uint32_t seed, std::size_t fadeInFrames, double scale);

/// -300 for 0.
double ToDb(double amplitude);
double Peak(std::span<const float> signal);
double RmsDb(std::span<const float> signal);

/// The RMS of the difference, relative to that of `expected`; +300 when `actual` is not finite or of another length.
double ErrorDb(std::span<const float> actual, std::span<const float> expected);

/// The Fourier sum at one frequency: for an impulse response, the filter's response there.
std::complex<double> ResponseAt(std::span<const float> signal, double hz, double rate);

/// The amplitude of a steady sine within `signal`, measured under a window.
double ToneDb(std::span<const float> signal, double hz, double rate);

} // namespace Testing
