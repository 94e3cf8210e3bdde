// VirtualBassBoost makes harmonics with a fixed curve: the power series, to the sixth order, of an exponential that
// maps -A..A onto 0..1. Its output therefore carries an offset.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::VirtualBassBoost {

struct UserSettings {
    float fA = 1;    ///< the range of the input
    float fB = 1.5f; ///< the base of the exponential; not 1

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::VirtualBassBoost
