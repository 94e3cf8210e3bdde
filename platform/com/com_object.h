// The `IUnknown` of a COM object: reference count, interface lookup and aggregation.
#pragma once

#include "platform/com/com.h"

#include <atomic>

namespace Platform {

/// Base of a heap object that implements `Interfaces`. An interface that extends another names it as `Extends`.
template <class... Interfaces>
class ComObjectT : public Interfaces... {
public:
    ComObjectT(const ComObjectT&) = delete;
    ComObjectT& operator=(const ComObjectT&) = delete;

    HRESULT QueryInterface(const GUID& interfaceId, void** object) final
    {
        return m_controller->QueryInterface(interfaceId, object);
    }
    ULONG AddRef() final { return m_controller->AddRef(); }
    ULONG Release() final { return m_controller->Release(); }

    /// The `IUnknown` that counts this object's own references, even inside an outer object.
    IUnknown& OwnUnknown() { return m_ownUnknown; }

    /// Makes a new object part of `outer`, to which all its interfaces then leave identity and lifetime.
    void JoinAggregate(IUnknown& outer) { m_controller = &outer; }

protected:
    ComObjectT() = default;
    virtual ~ComObjectT() = default;

    /// The interface of that id, without a reference; null when the object has none such.
    virtual IUnknown* FindInterface(const GUID& interfaceId)
    {
        IUnknown* found = nullptr;
        ((found = Answers<Interfaces>(interfaceId) ? static_cast<Interfaces*>(this) : found), ...);
        return found;
    }

private:
    class COwnUnknown final : public IUnknown {
    public:
        explicit COwnUnknown(ComObjectT& object) : m_object(object) {}

        HRESULT QueryInterface(const GUID& interfaceId, void** object) override
        {
            if (!object)
                return E_POINTER;
            IUnknown* found = interfaceId == kInterfaceId<IUnknown> ? this : m_object.FindInterface(interfaceId);
            *object = found;
            if (!found)
                return E_NOINTERFACE;
            found->AddRef();
            return S_OK;
        }

        ULONG AddRef() override { return ++m_references; }

        // Out of line, or the compiler takes every use after a `Release` for a use after the last one.
        [[gnu::noinline]] ULONG Release() override
        {
            const ULONG references = --m_references;
            if (references == 0) {
                // Whoever takes and drops a reference while the object says goodbye must not delete it again.
                m_references = 1;
                delete &m_object;
            }
            return references;
        }

    private:
        ComObjectT& m_object;
        std::atomic<ULONG> m_references = 0;
    };

    template <class Interface>
    static bool Answers(const GUID& interfaceId)
    {
        if constexpr (requires { typename Interface::Extends; }) {
            if (Answers<typename Interface::Extends>(interfaceId))
                return true;
        }
        return interfaceId == kInterfaceId<Interface>;
    }

    COwnUnknown m_ownUnknown{*this};
    IUnknown* m_controller = &m_ownUnknown;
};

template <class Object, class... Args>
ComPtrT<Object> MakeComObject(Args&&... args)
{
    return ComPtrT<Object>(new Object(std::forward<Args>(args)...));
}

/// Stores a reference to `object` in the out-parameter of a COM method.
template <class Interface>
HRESULT HandOut(std::type_identity_t<Interface>* object, Interface** out)
{
    if (!out)
        return E_POINTER;
    *out = ComPtrT<Interface>(object).Detach();
    return S_OK;
}

} // namespace Platform
