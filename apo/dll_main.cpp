#include "apo/module.h"

extern "C" {

BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, void* reserved);

/// The DLL's entry point, ahead of the C runtime's.
BOOL WINAPI DllEntry(HANDLE module, DWORD reason, void* reserved)
{
    // When the process exits, its other threads have been killed wherever they were, perhaps with a lock held or an
    // engine half changed. The system reclaims everything, and the only safe clean-up is none, not even the
    // destructors of static objects.
    const bool isProcessExit = reason == DLL_PROCESS_DETACH && reserved;
    return isProcessExit || DllMainCRTStartup(module, reason, reserved);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
        OrvaneAPO::CXPEModule::Get().Attach(module);
    else if (reason == DLL_PROCESS_DETACH)
        OrvaneAPO::CXPEModule::Get().Detach();
    return TRUE;
}

} // extern "C"
