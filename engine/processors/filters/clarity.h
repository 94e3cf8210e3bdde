// Clarity lifts the voice band of every channel's spectrum by a gain that rises with the logarithm of the frequency.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::Clarity {

struct UserSettings {
    float fLowCutoff = 200;   ///< Hz
    float fHighCutoff = 8000; ///< Hz
    float fVoiceGain = 6;     ///< dB at the low cut-off
    float fHighGain = 6;      ///< dB more at the high cut-off

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::Clarity
