// The memory that a stream holds, as the C library and Linux count it. It prints bare figures, for scripts/bench to
// lay out. They include the stream's key in the portable registry, which on Windows is the system's to keep.
#include "bench/streams/rig.h"

#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace Bench {
namespace {

constexpr double kBytesPerKb = 1000;

double HeapKb()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / kBytesPerKb;
}

double ResidentKb()
{
    double totalPages = 0, residentPages = 0;
    std::ifstream("/proc/self/statm") >> totalPages >> residentPages;
    return residentPages * static_cast<double>(sysconf(_SC_PAGESIZE)) / kBytesPerKb;
}

/// Kilobytes for each stream, of the heap and resident; then what an hour of audio adds to each.
void MeasureMemory(const Workload& workload, const Sound& sound)
{
    constexpr int kStreams = 16;
    constexpr std::size_t kWarmUpSec = 4;
    constexpr std::size_t kHourSec = 3600;

    // The first stream also pays for the pages of the code, and for what all streams share.
    CRig rig(workload);
    CStream& first = rig.Open(sound);
    first.PlayFor(kWarmUpSec);

    // Or the streams would move into pages that setting up has left resident.
    malloc_trim(0);
    const double residentOfOne = ResidentKb(), heapOfOne = HeapKb();
    for (int stream = 0; stream < kStreams; ++stream)
        rig.Open(sound).PlayFor(kWarmUpSec);
    const double residentOfAll = ResidentKb(), heapOfAll = HeapKb();

    first.PlayFor(kHourSec);
    PrintFigures({(heapOfAll - heapOfOne) / kStreams, (residentOfAll - residentOfOne) / kStreams, HeapKb() - heapOfAll,
                  ResidentKb() - residentOfAll});
}

} // namespace
} // namespace Bench

int main(int count, char** arguments)
{
    return Bench::RunMeasurement({{"memory", Bench::WithoutArguments(Bench::MeasureMemory)}}, count, arguments);
}
