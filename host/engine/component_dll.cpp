/*
 * Loads the component's DLL and looks up its four exports, which the class then calls through
 * pointers.
 */
#include "host/engine/component.h"

namespace OrvaneHost {
namespace {

template <class Function>
bool FindExport(HMODULE module, const char* name, Function*& function)
{
    function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

} // namespace

HRESULT CComponent::Load()
{
    // The flags limit the search to the program's directory and System32, leaving out the current
    // directory and PATH.
    const HMODULE module =
        LoadLibraryExW(L"ORVANEV2lfx.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    m_module = module;
    // `&&` stops at the first failure, so `GetLastError` tells of that one. `m_module` is already
    // set, so the destructor unloads the DLL even if an export is lacking.
    const bool isComplete = module && FindExport(module, "DllGetClassObject", m_getClassObject) &&
                            FindExport(module, "DllCanUnloadNow", m_canUnloadNow) &&
                            FindExport(module, "DllRegisterServer", m_registerServer) &&
                            FindExport(module, "DllUnregisterServer", m_unregisterServer);
    return isComplete ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

CComponent::~CComponent()
{
    if (m_module)
        FreeLibrary(static_cast<HMODULE>(m_module));
}

} // namespace OrvaneHost
