/*
 * Counts threads and open descriptors as the entries of two folders of /proc/self, and takes the
 * heap blocks from the heap probe.
 */
#include "tests/apo/stress/process_usage.h"

#include "tests/support/heap_probe.h"

#include <filesystem>

namespace Testing {
namespace {

std::size_t CountEntries(const char* folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

ProcessUsage MeasureProcessUsage()
{
    return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd"), LiveHeapBlocks()};
}

} // namespace Testing
