/*
 * Keeps a table of the process's class objects behind one lock and creates instances from it, with
 * the C++ heap as COM's task memory. Registering returns a cookie, and the table holds a reference
 * to the class object until that cookie is revoked.
 */
#include "platform/com/com.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct RegisteredClass {
    DWORD cookie;
    GUID classId;
    Platform::ComPtrT<IUnknown> classObject;
};

std::mutex g_classesLock;
std::vector<RegisteredClass> g_classes;
DWORD g_lastCookie = 0;

Platform::ComPtrT<IClassFactory> FindClassFactory(const GUID& classId)
{
    const std::lock_guard lock(g_classesLock);
    const auto found = std::ranges::find(g_classes, classId, &RegisteredClass::classId);
    // The reference is taken under the lock, so the factory survives a revocation while
    // CreateInstance runs outside it. Of two entries for one class, the earlier answers.
    return found == g_classes.end() ? Platform::ComPtrT<IClassFactory>() : found->classObject.As<IClassFactory>();
}

} // namespace

void* CoTaskMemAlloc(std::size_t size)
{
    // Gives null on exhaustion instead of throwing, which AllocateTaskText relies on.
    return ::operator new(size, std::nothrow);
}

void CoTaskMemFree(void* block)
{
    ::operator delete(block);
}

HRESULT PropVariantClear(PROPVARIANT* value)
{
    // Only a string owns memory here. The reset to VT_EMPTY makes a second clear harmless.
    if (value->vt == VT_LPWSTR)
        CoTaskMemFree(value->pwszVal);
    *value = {};
    return S_OK;
}

HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*model*/)
{
    return S_OK;
}

void CoUninitialize() {}

HRESULT CoRegisterClassObject(const GUID& classId, IUnknown* classObject, DWORD /*context*/, DWORD /*use*/,
                              DWORD* cookie)
{
    return Platform::CatchAtComBoundary([&] {
        const std::lock_guard lock(g_classesLock);
        g_classes.push_back({++g_lastCookie, classId, Platform::ComPtrT(classObject)});
        *cookie = g_lastCookie;
        return S_OK;
    });
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    const std::lock_guard lock(g_classesLock);
    const auto hasCookie = [cookie](const RegisteredClass& entry) { return entry.cookie == cookie; };
    // Drops the table's reference under the lock, so a class object's destructor must not call
    // back into these functions.
    return std::erase_if(g_classes, hasCookie) == 0 ? E_INVALIDARG : S_OK;
}

HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, DWORD /*context*/, const GUID& interfaceId,
                         void** object)
{
    *object = nullptr;
    const auto factory = FindClassFactory(classId);
    return factory ? factory->CreateInstance(outer, interfaceId, object) : REGDB_E_CLASSNOTREG;
}
