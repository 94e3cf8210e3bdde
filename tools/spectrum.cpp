/*
 * Moves filters between time and frequency and shapes their gains, with one forward transform
 * behind both directions. A spectrum holds only the bins up to half the sample rate, since a real
 * signal's upper bins are their conjugates. Lengths must therefore be powers of two, and n bins
 * stand for 2(n - 1) samples.
 */
#include "tools/spectrum.h"

#include <algorithm>
#include <numbers>

namespace OrvaneTools {
namespace {

using std::numbers::pi;

/// A forward radix-2 transform, in Stockham's arrangement, which needs no bit reversal.
std::vector<Complex> Transform(std::vector<Complex> data)
{
    const std::size_t half = data.size() / 2;
    std::vector<Complex> next(data.size());
    for (std::size_t stride = 1; stride <= half; stride *= 2) {
        for (std::size_t group = 0; group < half; group += stride) {
            const Complex twiddle = std::polar(1.0, -pi * static_cast<double>(group) / static_cast<double>(half));
            for (std::size_t i = group; i < group + stride; ++i) {
                next[group + i] = data[i] + data[i + half];
                next[group + i + stride] = (data[i] - data[i + half]) * twiddle;
            }
        }
        data.swap(next);
    }
    return data;
}

} // namespace

Spectrum ToSpectrum(std::span<const double> signal, std::size_t length)
{
    Spectrum spectrum(length);
    std::ranges::copy(signal, spectrum.begin());
    spectrum = Transform(std::move(spectrum));
    spectrum.resize(length / 2 + 1);
    return spectrum;
}

Signal ToSignal(const Spectrum& spectrum)
{
    const std::size_t length = 2 * (spectrum.size() - 1);
    std::vector<Complex> reversed(length);
    // Conjugating the input makes the forward transform serve as the inverse, up to the division
    // by length. With 5 bins the length is 8, and bin 5 takes spectrum[3] as it stands, being
    // already the conjugate of its mirror.
    for (std::size_t bin = 0; bin < length; ++bin)
        reversed[bin] = bin < spectrum.size() ? std::conj(spectrum[bin]) : spectrum[length - bin];

    Signal signal;
    for (const Complex& value : Transform(std::move(reversed)))
        signal.push_back(value.real() / static_cast<double>(length));
    return signal;
}

double BinHz(std::size_t bin, std::size_t binCount)
{
    return kSampleRate / 2 * static_cast<double>(bin) / static_cast<double>(binCount - 1);
}

Complex Delay(double hz, double delaySec)
{
    return std::polar(1.0, -2 * pi * hz * delaySec);
}

double Ramp(double x, double from, double to)
{
    return 0.5 - 0.5 * std::cos(pi * std::clamp((x - from) / (to - from), 0.0, 1.0));
}

float Quantise(double value, double step)
{
    // Passing through an integer drops the sign of zero: -0.004 at step 0.01 gives 0, not -0.
    return static_cast<float>(static_cast<double>(std::llround(value / step)) * step);
}

Curve Smooth(const Curve& curve, double octaves, double lowHz, double highHz)
{
    Curve smoothed(curve.size());
    for (std::size_t centre = 0; centre < curve.size(); ++centre) {
        const double centreHz = std::clamp(BinHz(centre, curve.size()), lowHz, highHz);
        double weights = 0;
        // Starts at 1 because 0 Hz has no logarithm.
        for (std::size_t bin = 1; bin < curve.size(); ++bin) {
            const double hz = BinHz(bin, curve.size());
            // Bins crowd together per octave as frequency rises; dividing by hz gives equal
            // octaves equal say.
            const double weight = Ramp(std::abs(std::log2(hz / centreHz)), octaves, 0) / hz;
            smoothed[centre] += weight * curve[bin];
            weights += weight;
        }
        smoothed[centre] /= weights;
    }
    return smoothed;
}

// Gains must be above zero, for their logarithm is taken.
Spectrum MinimumPhase(const Curve& gains)
{
    Spectrum spectrum;
    for (const double gain : gains)
        spectrum.emplace_back(std::log(gain));

    // Fold the cepstrum onto its causal half.
    const Signal cepstrum = ToSignal(spectrum);
    Signal folded(cepstrum.begin(), cepstrum.begin() + std::ssize(gains));
    // The first and last values have no mirror image, so they stay undoubled: of 5, only 1 to 3
    // double. This keeps the log gains and adds the phase as imaginary part.
    for (std::size_t i = 1; i + 1 < folded.size(); ++i)
        folded[i] *= 2;

    spectrum = ToSpectrum(folded, cepstrum.size());
    for (Complex& value : spectrum)
        value = std::exp(value);
    return spectrum;
}

} // namespace OrvaneTools
