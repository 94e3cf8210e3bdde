// Checks that hold however the component was reached: through its exports, or through the system's COM.
#pragma once

#include "tests/apo/apo_fixture.h"

#include <functional>

namespace Testing {

/// Every key and value that registration writes outside the settings tree.
void ExpectRegistered();

/// What unregistration removes, and what it leaves.
void ExpectUnregistered();

using InstanceCreator = std::function<HRESULT(IUnknown* outer, const GUID& interfaceId, void** object)>;

/// Identity, lifetime and interfaces of an object made inside an outer one.
void ExpectAggregates(const InstanceCreator& create);

} // namespace Testing
