// Self-registration: the COM classes and their type library, the APO entries, the version stamp, the settings tree
// and the keys that the companion application writes.
#pragma once

#include "platform/com/server.h"

namespace OrvaneAPO {

HRESULT RegisterServer(Platform::ModuleHandle module);

/// Leaves the user's settings and the AppID keys. Goes on after a failure, and gives the first.
HRESULT UnregisterServer(Platform::ModuleHandle module);

} // namespace OrvaneAPO
