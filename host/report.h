// What the host has to tell after a run, for people or as JSON.
#pragma once

#include "host/call_times.h"
#include "host/companion/value.h"

namespace OrvaneHost {

struct Report {
    std::uint64_t frames = 0;
    std::uint32_t rateHz = 0;
    CCallTimes calls; ///< one for each period, through all the effects
    std::vector<std::pair<std::string, Value>> values;
    std::vector<std::string> warnings; ///< for the user, apart from the report
};

std::string ToText(const Report& report);
std::string ToJson(const Report& report);

} // namespace OrvaneHost
