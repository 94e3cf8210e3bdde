// The class object of one of the module's classes, which makes instances plain or inside an outer object.
#pragma once

#include "apo/module_lock.h"
#include "platform/com/com_object.h"

namespace OrvaneAPO {

template <class Object>
class ClassFactoryT final : private CModuleLock, public Platform::ComObjectT<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, const GUID& interfaceId, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Only through the inner object's own IUnknown can the outer one ever release it.
        if (outer && interfaceId != Platform::kInterfaceId<IUnknown>)
            return CLASS_E_NOAGGREGATION;

        return Platform::CatchAtComBoundary([&] {
            auto* instance = new Object;
            const Platform::ComPtrT<IUnknown> owner(&instance->OwnUnknown());
            if (outer)
                instance->JoinAggregate(*outer);
            return owner->QueryInterface(interfaceId, object);
        });
    }

    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            CModuleLock::Add();
        else
            CModuleLock::Remove();
        return S_OK;
    }
};

} // namespace OrvaneAPO
