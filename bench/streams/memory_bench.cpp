// The memory that a stream holds, as the C library and Linux count it. It prints bare figures, for scripts/bench to
// lay out. They include the stream's key in the portable registry, which on Windows is the system's to keep.
#include "bench/streams/rig.h"
#include "bench/streams/switches.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace Bench {
namespace {

constexpr double kBytesPerKb = 1000;

// What operator new has handed out and not had back, and the most of it since the last look. Relaxed: a stream's own
// thread allocates too, and the figures need no order.
std::atomic<std::size_t> g_newBytes = 0;
std::atomic<std::size_t> g_mostNewBytes = 0;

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

/// The most heap in use at any moment while a stream plays: the C library's count between periods, and within one what
/// operator new adds to the count at its start, so that a block held only inside a call counts too.
class CHeapPeak {
public:
    CHeapPeak() { Look(); }

    void AfterPeriod()
    {
        const double newAddedKb =
            (static_cast<double>(g_mostNewBytes.load(std::memory_order_relaxed)) - m_newBytes) / kBytesPerKb;
        m_mostKb = std::max(m_mostKb, m_heapKb + newAddedKb);
        Look();
        m_mostKb = std::max(m_mostKb, m_heapKb);
    }

    double MostKb() const { return m_mostKb; }

private:
    void Look()
    {
        m_heapKb = HeapKb();
        const std::size_t newBytes = g_newBytes.load(std::memory_order_relaxed);
        m_newBytes = static_cast<double>(newBytes);
        g_mostNewBytes.store(newBytes, std::memory_order_relaxed);
    }

    double m_heapKb = 0; ///< at the last look
    double m_newBytes = 0;
    double m_mostKb = 0;
};

/// Kilobytes for each stream, of the heap at rest, at its most while the table's switches are made there and back, and
/// once they are undone; resident; then what an hour of audio adds to the heap and to resident memory.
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
    const double heapAfterHour = HeapKb(), residentAfterHour = ResidentKb();

    // Only the first stream plays, so the others never hear of the changes.
    CHeapPeak peak;
    const auto playThrough = [&](const Settings& settings) {
        rig.Change(settings);
        first.PlayThroughChanges([&peak] { peak.AfterPeriod(); });
    };
    for (const Switch& change : TableSwitches(workload)) {
        playThrough(change.there);
        playThrough(change.away);
    }
    playThrough(OpeningSettings(workload));
    // What a change leaves behind may be let go some periods after it has landed.
    first.PlayFor(kWarmUpSec);

    const double heapOfEach = (heapOfAll - heapOfOne) / kStreams;
    PrintFigures({heapOfEach, heapOfEach + peak.MostKb() - heapAfterHour, heapOfEach + HeapKb() - heapAfterHour,
                  (residentOfAll - residentOfOne) / kStreams, heapAfterHour - heapOfAll,
                  residentAfterHour - residentOfAll});
}

} // namespace
} // namespace Bench

namespace {

void* TryAllocate(std::size_t size, std::align_val_t alignment = std::align_val_t{__STDCPP_DEFAULT_NEW_ALIGNMENT__})
{
    void* block = nullptr;
    if (posix_memalign(&block, std::max(static_cast<std::size_t>(alignment), sizeof(void*)), std::max(size, 1UL)) != 0)
        return nullptr;
    const std::size_t usable = malloc_usable_size(block);
    const std::size_t newBytes = Bench::g_newBytes.fetch_add(usable, std::memory_order_relaxed) + usable;
    std::size_t most = Bench::g_mostNewBytes.load(std::memory_order_relaxed);
    while (most < newBytes && !Bench::g_mostNewBytes.compare_exchange_weak(most, newBytes, std::memory_order_relaxed)) {
    }
    return block;
}

void* Allocate(std::size_t size, std::align_val_t alignment = std::align_val_t{__STDCPP_DEFAULT_NEW_ALIGNMENT__})
{
    if (void* block = TryAllocate(size, alignment))
        return block;
    throw std::bad_alloc();
}

void Release(void* block)
{
    Bench::g_newBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

// Every form is replaced, so that each block is counted both ways.
// clang-format off
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return Allocate(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return Allocate(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
// clang-format on

int main(int count, char** arguments)
{
    return Bench::RunMeasurement({{"memory", Bench::WithoutArguments(Bench::MeasureMemory)}}, count, arguments);
}
