// Plain measurements on impulse responses, for the tests of the embedded data.
#pragma once

#include "clients/data/embedded_data.h"

#include <complex>
#include <numbers>

namespace Testing {

inline constexpr double kResponseRate = OrvaneClients::kEmbeddedSampleRate;

inline std::complex<double> ResponseAt(std::span<const float> taps, double hz)
{
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * hz / kResponseRate);
    std::complex<double> sum;
    for (std::size_t i = taps.size(); i-- > 0;)
        sum = sum * step + static_cast<double>(taps[i]);
    return sum;
}

/// Equal steps in pitch, so that a mean over them is the power of pink noise.
inline std::vector<double> Pitches(double lowHz, double highHz)
{
    std::vector<double> pitches(static_cast<std::size_t>(24 * std::log2(highHz / lowHz)) + 1);
    for (std::size_t i = 0; i < pitches.size(); ++i)
        pitches[i] = lowHz * std::exp2(static_cast<double>(i) / 24);
    return pitches;
}

inline double PowerDb(double power)
{
    return 10 * std::log10(power);
}

/// The gain for pink noise within a band.
inline double BandDb(std::span<const float> taps, double lowHz, double highHz)
{
    const std::vector<double> pitches = Pitches(lowHz, highHz);
    double power = 0;
    for (const double hz : pitches)
        power += std::norm(ResponseAt(taps, hz));
    return PowerDb(power / static_cast<double>(pitches.size()));
}

} // namespace Testing
