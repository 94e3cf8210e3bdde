/*
 * Attaches the linked-in component and points the class at its exports; `m_module` takes `this`
 * merely as a non-null mark that tells the destructor to detach.
 */
#include "host/engine/component.h"

#include "apo/linked_module.h"

namespace OrvaneHost {

HRESULT CComponent::Load()
{
    OrvaneAPO::AttachLinkedModule();
    m_module = this;
    m_getClassObject = DllGetClassObject;
    m_canUnloadNow = DllCanUnloadNow;
    m_registerServer = DllRegisterServer;
    m_unregisterServer = DllUnregisterServer;
    return S_OK;
}

CComponent::~CComponent()
{
    if (m_module)
        OrvaneAPO::DetachLinkedModule();
}

} // namespace OrvaneHost
