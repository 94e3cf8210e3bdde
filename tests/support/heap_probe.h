// Watches the calling thread's use of the heap, and can make one of its allocations fail.
#pragma once

#include <cstddef>
#include <optional>

namespace Testing {

/// Counts this thread's calls of operator new and delete for as long as it lives. One at a time per thread.
class CHeapProbe {
public:
    /// With `failAt`, the allocation of that index (0 is the first) throws `std::bad_alloc`, and with `failsOnward`
    /// every one after it too.
    explicit CHeapProbe(std::optional<std::size_t> failAt = std::nullopt, bool failsOnward = false);
    ~CHeapProbe();
    CHeapProbe(const CHeapProbe&) = delete;
    CHeapProbe& operator=(const CHeapProbe&) = delete;

    std::size_t Allocations() const { return m_allocations; }
    std::size_t Calls() const { return m_allocations + m_releases; }
    bool HasFailed() const { return m_failAt && m_allocations > *m_failAt; }

    /// For the replaced operators: whether an allocation may go ahead, and that a block was released.
    static bool OnAllocate();
    static void OnRelease();

private:
    std::optional<std::size_t> m_failAt;
    bool m_failsOnward;
    std::size_t m_allocations = 0;
    std::size_t m_releases = 0;
};

/// While it lives, the calling thread's probe does not see its heap calls: for what a test keeps for itself, such as
/// a captured log line.
class CUncountedHeap {
public:
    CUncountedHeap();
    ~CUncountedHeap();
    CUncountedHeap(const CUncountedHeap&) = delete;
    CUncountedHeap& operator=(const CUncountedHeap&) = delete;

private:
    CHeapProbe* m_probe;
};

/// The blocks that operator new has given to any thread and that have not been deleted, and their bytes.
std::size_t LiveHeapBlocks();
std::size_t LiveHeapBytes();
/// Of those, the blocks that were given to the calling thread: what other threads hold for a moment, such as a
/// stream's registry watch re-armed at each write, is not among them.
std::size_t OwnLiveHeapBlocks();

/// The most bytes that the heap has held at any moment since it was made, from any thread.
class CHeapHighWater {
public:
    CHeapHighWater();
    std::size_t Bytes() const;
};

/// While it lives, every block that operator new gives out, to any thread, is filled with bytes of 0xFF, each float
/// of which is a NaN: whatever reads memory before writing it then shows in every run, not only when the heap is
/// stale.
class CScribbledHeap {
public:
    CScribbledHeap();
    ~CScribbledHeap();
    CScribbledHeap(const CScribbledHeap&) = delete;
    CScribbledHeap& operator=(const CScribbledHeap&) = delete;
};

} // namespace Testing
