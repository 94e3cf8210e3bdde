// ParametricEQ draws a smooth curve through a few gain points, and filters every channel's spectra with a response
// of one block that follows it. The FFT units around it set the framing, as they do for FIR.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::ParametricEQ {

/// Optional.
struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    std::uint64_t nMaxPoints = 1024;
};

struct UserGain {
    float fFrequency = 12000; ///< Hz
    float fGaindB = 0;
};

enum class ECurveMode : std::int32_t {
    Smooth = 0, ///< the slope at a point follows its neighbours
    Flat = 1,   ///< level at every point
};

/// Runs on the audio thread, after each design.
using CurveCallback = void (*)(void* context, const float* gains, std::uint64_t count);

struct UserSettings {
    std::vector<UserGain> userGains = {UserGain{}}; ///< in any order

    /// Written by each design: linear gains from 0 Hz to half the rate. They last until the layout changes.
    std::span<const float> gainCurve;
    CurveCallback curveCallback = nullptr;
    ECurveMode eCurveMode = ECurveMode::Smooth;

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserGain>);
Common::CTypeInfo Describe(Common::Tag<ECurveMode>);
Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::ParametricEQ
