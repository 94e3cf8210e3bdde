// MBCompressor splits its channels into bands and compresses each, with one gain a band for all channels. Bypassed or
// not, it delays by a block and turns the phase as its crossovers do.
#pragma once

#include "engine/framework/processor.h"
#include "engine/processors/dynamics/compressor_curve.h"

namespace OrvaneXPE2::SBP::MBCompressor {

inline constexpr std::size_t kMaxBands = 8;

struct CompressorSettings : CurveSettings {
    float fPreGain = 1;  ///< linear, before the level is measured
    float fPostGain = 1; ///< linear

    Result Validate() const;
};

struct UserSettings {
    std::uint64_t nBands = 4;
    std::array<CompressorSettings, kMaxBands> aCompressor{};           ///< lowest band first
    std::array<float, kMaxBands - 1> afFreqBounds = {172, 1150, 7000}; ///< Hz, between band i and band i + 1
    bool bChanAvgLevel = false; ///< a level is the channels' average energy rather than their sum

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<CompressorSettings>);
Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::MBCompressor
