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
std::atomic<bool> g_isScribbled = false;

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

void* TryAllocate(std::size_t size, std::align_val_t alignment = kDefaultAlignment)
{
    if (!Testing::CHeapProbe::OnAllocate())
        return nullptr;
    void* block = _mm_malloc(std::max<std::size_t>(size, 1), std::max(std::size_t(alignment), sizeof(void*)));
    if (block && Testing::IsHeapScribbled())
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
    if (block)
        Testing::CHeapProbe::OnRelease();
    _mm_free(block);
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
