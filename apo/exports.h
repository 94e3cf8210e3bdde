// The four functions that the DLL exports.
#pragma once

#include "platform/com/com.h"

extern "C" {
HRESULT DllGetClassObject(const GUID& classId, const GUID& interfaceId, void** object);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}
