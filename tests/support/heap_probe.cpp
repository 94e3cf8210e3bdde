#include "tests/support/heap_probe.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mm_malloc.h>
#include <new>
#include <utility>

namespace Testing {
namespace {

thread_local CHeapProbe* t_probe = nullptr;

// Always relaxed: it must not order threads, which would hide their races.
std::atomic<std::size_t> g_liveBlocks = 0;
std::atomic<std::size_t> g_liveBytes = 0;
std::atomic<std::size_t> g_mostBytes = 0;
std::atomic<bool> g_isScribbled = false;

/// Each thread's blocks, by a number that it draws when it first allocates; threads past the last share it.
constexpr std::uint32_t kCountedThreads = 256;
std::atomic<std::size_t> g_threadBlocks[kCountedThreads];
std::atomic<std::uint32_t> g_threads = 0;

std::uint32_t ThisThread()
{
    thread_local const std::uint32_t number =
        std::min(g_threads.fetch_add(1, std::memory_order_relaxed), kCountedThreads - 1);
    return number;
}

/// The live bytes wrap around as unsigned figures do, so that a release may be counted as a negative addition.
void OnBytes(std::size_t added, std::size_t released)
{
    const std::size_t live = g_liveBytes.fetch_add(added - released, std::memory_order_relaxed) + added - released;
    std::size_t most = g_mostBytes.load(std::memory_order_relaxed);
    while (most < live && !g_mostBytes.compare_exchange_weak(most, live, std::memory_order_relaxed)) {
    }
}

} // namespace

CHeapProbe::CHeapProbe(std::optional<std::size_t> failAt, bool failsOnward)
    : m_failAt(failAt), m_failsOnward(failsOnward)
{
    t_probe = this;
}

CHeapProbe::~CHeapProbe()
{
    t_probe = nullptr;
}

bool CHeapProbe::OnAllocate()
{
    if (t_probe) {
        const std::size_t index = t_probe->m_allocations++;
        if (t_probe->m_failAt &&
            (index == *t_probe->m_failAt || (t_probe->m_failsOnward && index > *t_probe->m_failAt)))
            return false;
    }
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void CHeapProbe::OnRelease()
{
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    if (t_probe)
        ++t_probe->m_releases;
}

CUncountedHeap::CUncountedHeap() : m_probe(std::exchange(t_probe, nullptr)) {}

CUncountedHeap::~CUncountedHeap()
{
    t_probe = m_probe;
}

std::size_t LiveHeapBlocks()
{
    return g_liveBlocks.load(std::memory_order_relaxed);
}

std::size_t OwnLiveHeapBlocks()
{
    return g_threadBlocks[ThisThread()].load(std::memory_order_relaxed);
}

std::size_t LiveHeapBytes()
{
    return g_liveBytes.load(std::memory_order_relaxed);
}

CHeapHighWater::CHeapHighWater()
{
    g_mostBytes.store(LiveHeapBytes(), std::memory_order_relaxed);
}

std::size_t CHeapHighWater::Bytes() const
{
    return g_mostBytes.load(std::memory_order_relaxed);
}

CScribbledHeap::CScribbledHeap()
{
    g_isScribbled.store(true, std::memory_order_relaxed);
}

CScribbledHeap::~CScribbledHeap()
{
    g_isScribbled.store(false, std::memory_order_relaxed);
}

bool IsHeapScribbled()
{
    return g_isScribbled.load(std::memory_order_relaxed);
}

} // namespace Testing

namespace {

constexpr std::align_val_t kDefaultAlignment{__STDCPP_DEFAULT_NEW_ALIGNMENT__};

/// Just before each block: its size, how far it lies from the start of what was allocated for it, and the thread
/// that it was given to.
struct BlockHeader {
    std::size_t size;
    std::uint32_t offset;
    std::uint32_t thread;
};

BlockHeader& HeaderOf(void* block)
{
    return *(static_cast<BlockHeader*>(block) - 1);
}

void* TryAllocate(std::size_t size, std::align_val_t alignment = kDefaultAlignment)
{
    if (!Testing::CHeapProbe::OnAllocate())
        return nullptr;
    // Alignments are powers of two, so the header's room keeps the block aligned.
    const std::size_t aligned = std::max(std::size_t(alignment), alignof(BlockHeader));
    const std::size_t offset = std::max(aligned, sizeof(BlockHeader));
    void* start = _mm_malloc(offset + std::max<std::size_t>(size, 1), aligned);
    if (!start)
        return nullptr;
    void* block = static_cast<std::byte*>(start) + offset;
    const std::uint32_t thread = Testing::ThisThread();
    HeaderOf(block) = {size, static_cast<std::uint32_t>(offset), thread};
    Testing::g_threadBlocks[thread].fetch_add(1, std::memory_order_relaxed);
    Testing::OnBytes(size, 0);
    if (Testing::IsHeapScribbled())
        std::memset(block, 0xFF, size);
    return block;
}

void* Allocate(std::size_t size, std::align_val_t alignment = kDefaultAlignment)
{
    if (void* block = TryAllocate(size, alignment))
        return block;
    throw std::bad_alloc();
}

void Release(void* block)
{
    if (!block)
        return;
    Testing::CHeapProbe::OnRelease();
    const BlockHeader header = HeaderOf(block);
    Testing::g_threadBlocks[header.thread].fetch_sub(1, std::memory_order_relaxed);
    Testing::OnBytes(0, header.size);
    _mm_free(static_cast<std::byte*>(block) - header.offset);
}

} // namespace

// Every form is replaced, because the sanitizers' own do not forward to one another.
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
