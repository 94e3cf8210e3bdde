// BeamForming makes one channel of two microphones. It keeps sound that travels along the line from the first to the
// second, and attenuates the rest. The output lags by a block; a unit gain is accepted, but has no effect.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::BeamForming {

/// The two times take effect when the unit is next reset.
struct UserSettings {
    float fMicDist = 0.04f; ///< metres
    float fSmoothT1 = 0.1f; ///< seconds, smoothing the cross- and auto-spectrum
    float fSmoothT2 = 0.1f; ///< seconds, smoothing the gain's numerator and denominator

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::BeamForming
