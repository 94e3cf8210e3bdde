// Filter design in the frequency domain. All in double precision and apart from the product's vector kernels, so that
// the generated data does not depend on the processor that made it.
#pragma once

#include "clients/data/embedded_data.h"

#include <complex>
#include <span>
#include <vector>

namespace OrvaneTools {

inline constexpr double kSampleRate = OrvaneClients::kEmbeddedSampleRate;

using Complex = std::complex<double>;
using Signal = std::vector<double>;

/// The bins from 0 Hz to half the sample rate, of a transform whose length is a power of two.
using Spectrum = std::vector<Complex>;

/// A real value for each bin of a spectrum.
using Curve = std::vector<double>;

/// `signal`, padded with zeros to `length`, and back.
Spectrum ToSpectrum(std::span<const double> signal, std::size_t length);
Signal ToSignal(const Spectrum& spectrum);

double BinHz(std::size_t bin, std::size_t binCount);

/// The response at `hz` of a pure delay.
Complex Delay(double hz, double delaySec);

/// A raised cosine from 0 at `from` to 1 at `to`, level beyond them. It falls when `from` is the larger.
double Ramp(double x, double from, double to);

/// The nearest multiple of `step`, and never a negative zero, which would pack worse.
float Quantise(double value, double step);

/// Averages over a bell that is `octaves` wide at half its height; level below `lowHz` and above `highHz`.
Curve Smooth(const Curve& curve, double octaves, double lowHz, double highHz);

/// The causal filter with these gains that delays least.
Spectrum MinimumPhase(const Curve& gains);

} // namespace OrvaneTools
