// What the process holds at the moment, the component's share included, to tell whether streams left anything behind.
#pragma once

#include <cstddef>

namespace Testing {

struct ProcessUsage {
    std::size_t threads = 0;
    std::size_t handles = 0;
    std::size_t heapBlocks = 0;
};

ProcessUsage MeasureProcessUsage();

} // namespace Testing
