// The vocabulary that the engine and its processors share: channel masks, signal types, the audio specification
// of a stream, and directions in space.
#pragma once

#include "foundation/reflection/type_of.h"

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>

namespace OrvaneXPE2 {

/// Bit n stands for speaker position n, in the order of a wave format's channel mask.
using ChannelMask = std::uint64_t;

inline constexpr std::size_t kMaxChannels = 64;

constexpr std::uint64_t Bit(std::size_t index)
{
    return index < 64 ? std::uint64_t{1} << index : 0;
}

constexpr bool HasBit(std::uint64_t mask, std::size_t index)
{
    return (mask & Bit(index)) != 0;
}

constexpr std::size_t CountBits(std::uint64_t mask)
{
    return static_cast<std::size_t>(std::popcount(mask));
}

/// The index of `channel` among the channels of `mask`, or -1 when it is not one of them.
constexpr int GetSBPChannelIndex(std::size_t channel, ChannelMask mask)
{
    return HasBit(mask, channel) ? std::popcount(mask & (Bit(channel) - 1)) : -1;
}

/// The numbers of a mask's set bits, lowest first, for a range-based `for`.
class CSetBits {
public:
    constexpr explicit CSetBits(std::uint64_t mask) : m_mask(mask) {}

    constexpr CSetBits begin() const { return *this; }
    static constexpr CSetBits end() { return CSetBits(0); }
    constexpr std::size_t operator*() const { return static_cast<std::size_t>(std::countr_zero(m_mask)); }
    constexpr void operator++() { m_mask &= m_mask - 1; }
    constexpr bool operator==(const CSetBits&) const = default;

private:
    std::uint64_t m_mask;
};

/// A channel mask as a described type of its own, which the dump prints bit by bit.
struct DescribedChannelMask {
    ChannelMask bits = 0;
};

enum ESignalType : std::int32_t {
    kSig_AnyType = -1,
    kSig_Wave = 0,
    kSig_FreqReal = 1,    ///< the packed spectrum of a real transform of two blocks
    kSig_FreqComplex = 2, ///< the real or the imaginary half of a complex spectrum
};

/// Floats per frame on a port.
inline constexpr std::size_t kWaveWidth = 1;
inline constexpr std::size_t kSpectrumWidth = 2;

constexpr std::size_t SignalWidth(ESignalType type)
{
    return type == kSig_AnyType ? 0 : type == kSig_Wave ? kWaveWidth : kSpectrumWidth;
}

struct SBPAudioSpecs {
    std::uint64_t nBlockFrames = 512;
    std::uint64_t nLog2BlockSize = 9;
    std::uint32_t uAudioFrequency = 48000;

    /// The order of the transforms between samples and spectra, which span two blocks.
    unsigned FrameOrder() const { return static_cast<unsigned>(nLog2BlockSize) + 1; }

    /// The bin of those spectra that is nearest to a frequency; above half the rate it lies beyond their last.
    std::size_t NearestBin(std::uint32_t hz) const
    {
        return (2 * nBlockFrames * hz + uAudioFrequency / 2) / uAudioFrequency;
    }

    bool operator==(const SBPAudioSpecs&) const = default;
};

/// Angles are in radians; the azimuth runs counter-clockwise from straight ahead.
struct SphericalCoord {
    static constexpr float kMaxAzimuth = std::numbers::pi_v<float>;
    static constexpr float kMinAzimuth = -kMaxAzimuth;
    static constexpr float kMaxZenith = kMaxAzimuth / 2;
    static constexpr float kMinZenith = -kMaxZenith;

    float fRadius = 1;
    float fAzimuth = 0;
    float fZenith = 0;

    /// Brought within the limits. A radius that is NaN becomes 0, and such an angle its maximum.
    SphericalCoord Clamped() const;

    bool operator==(const SphericalCoord&) const = default;
};

Common::CTypeInfo Describe(Common::Tag<DescribedChannelMask>);
Common::CTypeInfo Describe(Common::Tag<ESignalType>);
Common::CTypeInfo Describe(Common::Tag<SBPAudioSpecs>);
Common::CTypeInfo Describe(Common::Tag<SphericalCoord>);

} // namespace OrvaneXPE2
