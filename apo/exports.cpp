/*
 * Gives COM its way into the component: class factories for the two effects, the unload test and
 * self-registration. Registering and unregistering pass on the handle that CXPEModule got in
 * Attach, so Attach must have run first.
 */
#include "apo/exports.h"

#include "apo/class_factory.h"
#include "apo/effects/gfx.h"
#include "apo/effects/lfx.h"
#include "apo/identity.h"
#include "apo/module.h"
#include "apo/registration/server_registration.h"

using namespace OrvaneAPO;
using Platform::CatchAtComBoundary;
using Platform::MakeComObject;

HRESULT DllGetClassObject(const GUID& classId, const GUID& interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return CatchAtComBoundary([&] {
        // The factory lives on only through the reference that QueryInterface hands out; if the
        // interface is refused, it goes away with the temporary pointer.
        if (classId == kLfxClassId)
            return MakeComObject<ClassFactoryT<CXPEAPOLFX>>()->QueryInterface(interfaceId, object);
        if (classId == kGfxClassId)
            return MakeComObject<ClassFactoryT<CXPEAPOGFX>>()->QueryInterface(interfaceId, object);
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

HRESULT DllCanUnloadNow()
{
    // Held also by suggested media types, which can outlive the effect that made them.
    return CModuleLock::IsHeld() ? S_FALSE : S_OK;
}

HRESULT DllRegisterServer()
{
    return CatchAtComBoundary([] { return RegisterServer(CXPEModule::Get().Handle()); });
}

HRESULT DllUnregisterServer()
{
    return CatchAtComBoundary([] { return UnregisterServer(CXPEModule::Get().Handle()); });
}
