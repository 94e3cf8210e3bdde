// VBBCompressor adds harmonics in the same proportion at any level: it normalises each frame, bends it, restores the
// level, and then runs the Compressor's dynamics on it. It delays by a block.
#pragma once

#include "engine/processors/dynamics/compressor.h"

namespace OrvaneXPE2::SBP::VBBCompressor {

struct VBBSettings {
    float fNormdB = -10;  ///< the RMS level at which a frame is bent
    float fFloordB = -60; ///< a frame that is further below that level is bent as it is
};

struct CompressorSettings : CurveSettings {};
struct NoiseGateSettings : Compressor::NoiseGateSettings {};

struct LimiterSettings {
    float fLinLevel = 1 - 0x1p-23f; ///< the ceiling; exactly 0 turns the limiter off
};

struct UserSettings {
    VBBSettings vbb;
    CompressorSettings compressor;
    NoiseGateSettings noiseGate;
    LimiterSettings limiter;

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<VBBSettings>);
Common::CTypeInfo Describe(Common::Tag<CompressorSettings>);
Common::CTypeInfo Describe(Common::Tag<NoiseGateSettings>);
Common::CTypeInfo Describe(Common::Tag<LimiterSettings>);
Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::VBBCompressor
