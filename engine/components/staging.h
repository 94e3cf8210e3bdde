// What makes reconfiguration all-or-nothing. A change is first prepared beside the running state, which may fail;
// then it is settled one way or the other, which cannot. A refused change thus never disturbs the audio.
#pragma once

#include "foundation/aligned_buffer.h"
#include "foundation/result.h"

#include <concepts>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace OrvaneXPE2 {

enum class EOutcome { Applied, Refused };

/// Memory that a change has replaced, kept until a call that may use the heap gives it back: an audio call in which a
/// prepared change takes over must not. What is kept after a given block may still be read in that block.
///
/// An audio call makes no memory, so all that it can spend is what the components hold. Every call that may use the
/// heap keeps room for that much beyond what is kept already, and an audio call always finds room.
class CSpentMemory {
public:
    CSpentMemory() = default;
    CSpentMemory(const CSpentMemory&) = delete;
    CSpentMemory& operator=(const CSpentMemory&) = delete;
    ~CSpentMemory() { Release(UINT64_MAX); }

    /// Room for `count` more without allocating. It allocates.
    void MakeRoom(std::size_t count) { m_blocks.reserve(m_blocks.size() + count); }

    /// Whether the call in hand may use the heap.
    bool MayAllocate() const { return m_mayAllocate; }
    void MayAllocate(bool mayAllocate) { m_mayAllocate = mayAllocate; }

    /// To be given back once `block` blocks have run. Without room left, in a call that may use the heap, it makes
    /// room; if it cannot, what it was given goes at once, as only what a refused change staged does, unread.
    template <class T>
    void Keep(std::unique_ptr<T> memory, std::uint64_t block)
    {
        if (!memory)
            return;
        if (m_blocks.size() == m_blocks.capacity() && !m_mayAllocate)
            return; // not reached: the room follows from what the components hold
        try {
            m_blocks.push_back({memory.get(), [](void* kept) { delete static_cast<T*>(kept); }, block});
            static_cast<void>(memory.release());
        } catch (const std::bad_alloc&) {
        }
    }

    /// Gives back what no block after the first `blocks` may read. It uses the heap.
    void Release(std::uint64_t blocks)
    {
        std::erase_if(m_blocks, [blocks](const Block& kept) {
            if (kept.block > blocks)
                return false;
            kept.release(kept.memory);
            return true;
        });
    }

private:
    struct Block {
        void* memory;
        void (*release)(void*);
        std::uint64_t block; ///< how many blocks must have run before it can go
    };
    std::vector<Block> m_blocks;
    bool m_mayAllocate = true;
};

/// A setting of the layout, which remembers the value that was last applied.
template <class T>
class CRevertibleT {
public:
    const T& operator*() const { return m_value; }
    const T* operator->() const { return &m_value; }
    const T& Applied() const { return m_applied; }

    void Set(const T& value) { m_value = value; }
    void Initialize(const T& value) { m_value = m_applied = value; }

    void Settle(EOutcome outcome)
    {
        if (outcome == EOutcome::Applied)
            m_applied = m_value;
        else
            m_value = m_applied;
    }

    /// Keeps the value as that of a change that waits; or, with `resumes`, takes that value back after a later change
    /// was refused. What it keeps goes only when another replaces it, in a call that has changed it.
    void Hold(bool resumes)
    {
        if (resumes)
            m_value = m_held;
        else if constexpr (std::equality_comparable<T>) {
            if (!(m_held == m_value))
                m_held = m_value;
        } else {
            m_held = m_value;
        }
    }

private:
    T m_value{};
    T m_applied{};
    T m_held{};
};

/// Memory in two slots: what is in use, and what is to replace it.
template <class T>
class CMemBuffer {
public:
    T* Current() const { return m_current.get(); }
    T* Staged() const { return m_staged.get(); }

    /// What will be in use if the change is applied.
    T* Next() const { return m_staged ? m_staged.get() : m_current.get(); }

    template <class... Arguments>
    Result Stage(Arguments&&... arguments)
    {
        return Allocate([&] { m_staged = std::make_unique<T>(std::forward<Arguments>(arguments)...); });
    }

    /// Runs further allocations for the staged object.
    template <class Operation>
    static Result Allocate(Operation&& operation)
    {
        return CatchOutOfMemory("OrvaneXPE2::CMemBuffer::GetVoidPtr", std::forward<Operation>(operation));
    }

    /// Takes over what was prepared by a change that waited.
    void Adopt(std::unique_ptr<T> staged) { m_staged = std::move(staged); }

    /// Lets go of what is in use.
    std::unique_ptr<T> TakeCurrent() { return std::move(m_current); }

    /// What is replaced, or was staged for a refused change, goes to `spent`, if given.
    void Settle(EOutcome outcome, CSpentMemory* spent = nullptr, std::uint64_t block = 0)
    {
        // What is given up, either way, may go in an audio call that must not free it.
        std::unique_ptr<T> replaced = outcome == EOutcome::Applied && m_staged
                                          ? std::exchange(m_current, std::move(m_staged))
                                          : std::move(m_staged);
        if (spent)
            spent->Keep(std::move(replaced), block);
    }

private:
    std::unique_ptr<T> m_current;
    std::unique_ptr<T> m_staged;
};

/// Floats whose content does not outlast a block: the buffers between stages, and the units' shared scratch.
class CWorkBuffer {
public:
    /// It only ever grows, so that switching an effect on and off does not allocate each time.
    Result Request(std::size_t floats)
    {
        return m_memory.Next() && m_memory.Next()->size() >= floats ? Result::Ok : m_memory.Stage(floats);
    }

    void Settle(EOutcome outcome, CSpentMemory* spent = nullptr, std::uint64_t block = 0)
    {
        m_memory.Settle(outcome, spent, block);
    }
    std::span<float> Data() const { return *m_memory.Current(); }

private:
    CMemBuffer<Common::AlignedVector<float>> m_memory;
};

} // namespace OrvaneXPE2
