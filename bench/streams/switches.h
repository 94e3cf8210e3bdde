// The switches that the benchmarks of whole streams make, each between two sets of settings and back.
#pragma once

#include "bench/streams/workloads.h"

namespace Bench {

struct Switch {
    std::string_view name; ///< as scripts/bench gives it
    Settings away;         ///< what a stream opens with
    Settings there;        ///< what it is switched to
};

/// Nothing, surround, reverberation, the room between the shortest and the longest and between two long ones, the
/// device's base, the whole profile, and all of the workload's effects at once.
std::vector<Switch> TableSwitches(const Workload& workload);

/// Every setting that those switches change, as a stream of the workload opens with it.
Settings OpeningSettings(const Workload& workload);

/// The first switch to the longest room of a stream that has set no memory aside for it: opened with surround and
/// reverberation off, in the shortest room.
Switch FirstLongRoom();

} // namespace Bench
