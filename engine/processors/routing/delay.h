// Delay shifts every channel by a number of samples that can change while it runs. Bypassed, it delays by its maximum.
#pragma once

#include "engine/framework/period.h"
#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::Delay {

struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    SBPPeriod maxDelay;
    SBPPeriod defaultDelay;
};

struct UserSettings {
    SBPPeriod delay;

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::Delay
