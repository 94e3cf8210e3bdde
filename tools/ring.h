// A base while it is being designed: the left channel's responses to a horizontal ring of sources. Head and speakers
// are symmetric, so the right channel is the left one's mirror image.
#pragma once

#include "tools/spectrum.h"

#include <array>

namespace OrvaneTools {

inline constexpr std::size_t kRingPoints = 72;
inline constexpr std::size_t kDegreesPerPoint = 360 / kRingPoints;
inline constexpr std::size_t kResponseTaps = 256;

/// Eight times a response's length, which keeps the ringing of inverse filters from wrapping round into it.
inline constexpr std::size_t kDesignLength = 8 * kResponseTaps;
inline constexpr std::size_t kDesignBins = kDesignLength / 2 + 1;

/// Counter-clockwise from straight ahead.
using Ring = std::array<Spectrum, kRingPoints>;

constexpr std::size_t Mirror(std::size_t point)
{
    return (kRingPoints - point) % kRingPoints;
}

/// The power of both channels together.
inline Curve PairPower(const Ring& ring, std::size_t point)
{
    Curve power(kDesignBins);
    for (std::size_t bin = 0; bin < kDesignBins; ++bin)
        power[bin] = std::norm(ring[point][bin]) + std::norm(ring[Mirror(point)][bin]);
    return power;
}

} // namespace OrvaneTools
