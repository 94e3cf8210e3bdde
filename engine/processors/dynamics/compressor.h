// Compressor is a noise gate, a compressor and a peak limiter, with one gain for all its channels. It looks a block
// ahead, and so delays by one.
#pragma once

#include "engine/framework/processor.h"
#include "engine/processors/dynamics/compressor_curve.h"

namespace OrvaneXPE2::SBP::Compressor {

struct CompressorSettings : CurveSettings {
    bool bChanAvgLevel = false; ///< the level is the channels' average energy rather than their sum
};

struct NoiseGateSettings {
    float fThresholddB = 0; ///< exactly 0 turns the gate off
    float fAttack = 0.05f;  ///< seconds to open
    float fRelease = 0.5f;  ///< seconds to close
    float fAttndB = -20;    ///< the gain while closed
};

struct LimiterSettings {
    float fLinLevel = 32767.0f / 32768; ///< the ceiling; exactly 0 turns the limiter off
};

struct UserSettings {
    CompressorSettings compressor;
    NoiseGateSettings noiseGate;
    LimiterSettings limiter;
    bool bUseLoudness = false; ///< the level is K-weighted

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<CompressorSettings>);
Common::CTypeInfo Describe(Common::Tag<NoiseGateSettings>);
Common::CTypeInfo Describe(Common::Tag<LimiterSettings>);
Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::Compressor
