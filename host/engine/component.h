// The component, loaded into this process and reached through its exports: on Windows the DLL beside the program,
// elsewhere the same code, linked in.
#pragma once

#include "apo/exports.h"

namespace OrvaneHost {

/// One at a time. It unloads the component when it ends, by when all its objects must have been released.
class CComponent {
public:
    CComponent() = default;
    ~CComponent();
    CComponent(const CComponent&) = delete;
    CComponent& operator=(const CComponent&) = delete;

    HRESULT Load();

    HRESULT GetClassObject(const GUID& classId, Platform::ComPtrT<IClassFactory>& factory) const
    {
        return m_getClassObject(classId, Platform::kInterfaceId<IClassFactory>, factory.ReceiveUntyped());
    }
    HRESULT CanUnloadNow() const { return m_canUnloadNow(); }
    HRESULT RegisterServer() const { return m_registerServer(); }
    HRESULT UnregisterServer() const { return m_unregisterServer(); }

private:
    void* m_module = nullptr; ///< not null while loaded
    decltype(&DllGetClassObject) m_getClassObject = nullptr;
    decltype(&DllCanUnloadNow) m_canUnloadNow = nullptr;
    decltype(&DllRegisterServer) m_registerServer = nullptr;
    decltype(&DllUnregisterServer) m_unregisterServer = nullptr;
};

} // namespace OrvaneHost
