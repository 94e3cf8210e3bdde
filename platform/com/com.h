// COM as the component and its hosts use it: the system's declarations on Windows, and elsewhere ours, under the
// same names. On top of either: interface ids by type, and owners for references and for COM's memory.
#pragma once

#include "platform/guid.h"

#include <memory>
#include <new>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <objbase.h>
#include <propsys.h>

namespace Platform {
template <class Interface>
inline constexpr GUID kInterfaceId = __uuidof(Interface);
} // namespace Platform
#else
#include "platform/portable/com_declarations.h"
#endif

/// Passes a failed HRESULT up unchanged.
#define RETURN_IF_COM_FAILED(...)                                                                                      \
    do {                                                                                                               \
        if (const HRESULT failure_ = (__VA_ARGS__); FAILED(failure_))                                                  \
            return failure_;                                                                                           \
    } while (false)

namespace Platform {

/// Runs the body of a COM method, which no exception may leave.
template <class Body>
HRESULT CatchAtComBoundary(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

/// Holds one reference to a COM object.
template <class Interface>
class ComPtrT {
public:
    ComPtrT() = default;

    /// Takes a reference of its own.
    explicit ComPtrT(Interface* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtrT(const ComPtrT& other) : ComPtrT(other.m_object) {}
    ComPtrT(ComPtrT&& other) noexcept : m_object(other.Detach()) {}
    ~ComPtrT() { Reset(); }

    ComPtrT& operator=(ComPtrT other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    Interface* Get() const { return m_object; }
    Interface* operator->() const { return m_object; }
    Interface& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void Reset()
    {
        if (Interface* object = Detach())
            object->Release();
    }

    /// Hands the reference to the caller.
    Interface* Detach() { return std::exchange(m_object, nullptr); }

    /// For an out-parameter, whose reference this pointer then holds.
    Interface** Receive()
    {
        Reset();
        return &m_object;
    }
    void** ReceiveUntyped() { return reinterpret_cast<void**>(Receive()); }

    /// Another interface of the object; empty when it has none such.
    template <class Other>
    ComPtrT<Other> As() const
    {
        ComPtrT<Other> other;
        if (m_object)
            m_object->QueryInterface(kInterfaceId<Other>, other.ReceiveUntyped());
        return other;
    }

private:
    Interface* m_object = nullptr;
};

template <class Interface>
HRESULT CreateComInstance(const GUID& classId, ComPtrT<Interface>& instance)
{
    return CoCreateInstance(classId, nullptr, CLSCTX_ALL, kInterfaceId<Interface>, instance.ReceiveUntyped());
}

struct TaskMemoryDeleter {
    void operator()(void* block) const { CoTaskMemFree(block); }
};

/// Memory that changes hands across an interface.
template <class T>
using TaskMemory = std::unique_ptr<T, TaskMemoryDeleter>;

/// The system's wide text is UTF-16 like ours, under another type. Null counts as empty.
inline std::u16string_view FromSystemText(const WCHAR* text)
{
    return text ? reinterpret_cast<const char16_t*>(text) : u"";
}

inline const WCHAR* ToSystemText(const char16_t* text)
{
    return reinterpret_cast<const WCHAR*>(text);
}

/// A terminated copy in task memory, for the caller to free; null when memory is exhausted.
inline WCHAR* AllocateTaskText(std::u16string_view text)
{
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (copy)
        copy[text.copy(copy, text.size())] = u'\0';
    return reinterpret_cast<WCHAR*>(copy);
}

} // namespace Platform
