// What makes reconfiguration all-or-nothing. A change is first prepared beside the running state, which may fail;
// then it is settled one way or the other, which cannot. A refused change thus never disturbs the audio.
#pragma once

#include "foundation/aligned_buffer.h"
#include "foundation/result.h"

#include <memory>
#include <span>
#include <utility>

namespace OrvaneXPE2 {

enum class EOutcome { Applied, Refused };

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

private:
    T m_value{};
    T m_applied{};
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

    void Settle(EOutcome outcome)
    {
        if (outcome == EOutcome::Applied && m_staged)
            m_current = std::move(m_staged);
        m_staged.reset();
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

    void Settle(EOutcome outcome) { m_memory.Settle(outcome); }
    std::span<float> Data() const { return *m_memory.Current(); }

private:
    CMemBuffer<Common::AlignedVector<float>> m_memory;
};

} // namespace OrvaneXPE2
