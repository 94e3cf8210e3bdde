// Heap arrays on a 32-byte boundary, for the data that vector kernels work on.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace Common {

inline constexpr std::size_t kVectorAlignment = 32;

template <class T>
struct AlignedAllocatorT {
    using value_type = T;

    AlignedAllocatorT() = default;
    template <class U>
    explicit AlignedAllocatorT(const AlignedAllocatorT<U>& /*other*/)
    {}

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{kVectorAlignment}));
    }
    void deallocate(T* block, std::size_t /*count*/) { ::operator delete (block, std::align_val_t{kVectorAlignment}); }

    bool operator==(const AlignedAllocatorT&) const = default;
};

template <class T>
using AlignedVector = std::vector<T, AlignedAllocatorT<T>>;

/// Leaves the elements that a vector grows by unset: for a large array that is filled a piece at a time, whose
/// pages would otherwise all be touched at once.
template <class T>
struct UnsetAlignedAllocatorT : AlignedAllocatorT<T> {
    using value_type = T;

    UnsetAlignedAllocatorT() = default;
    template <class U>
    explicit UnsetAlignedAllocatorT(const UnsetAlignedAllocatorT<U>& /*other*/)
    {}

    template <class U>
    void construct(U* element) noexcept
    {
        ::new (static_cast<void*>(element)) U;
    }
    template <class U, class... Arguments>
    void construct(U* element, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(element)) U(std::forward<Arguments>(arguments)...);
    }

    bool operator==(const UnsetAlignedAllocatorT&) const = default;
};

template <class T>
using UnsetAlignedVector = std::vector<T, UnsetAlignedAllocatorT<T>>;

/// Rounds a count of floats up, so that whatever follows them is aligned too.
constexpr std::size_t AlignedFloatCount(std::size_t count)
{
    constexpr std::size_t kStep = kVectorAlignment / sizeof(float);
    return (count + kStep - 1) / kStep * kStep;
}

} // namespace Common
