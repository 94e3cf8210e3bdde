// VUMeter measures the peak and the mean power of each input over a period, and reports them through a callback.
#pragma once

#include "engine/framework/period.h"
#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::VUMeter {

/// Runs on the audio thread, once a period. The levels, one for each input, are valid only during the call.
using LevelCallback = void (*)(void* context, std::span<const float> peaksDb, std::span<const float> meansDb);

struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    LevelCallback levelCallback = nullptr;
    float fMinLeveldB = 0; ///< what silence reads as; must be negative
    SBPPeriod defaultUpdatePeriod;

    Result Validate() const;
};

struct UserSettings {
    SBPPeriod updatePeriod; ///< counts as 16 samples if it is shorter
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::VUMeter
