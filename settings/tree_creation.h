// Makes the fixed keys of the settings tree, which streams, profiles and devices expect to find.
#pragma once

#include "foundation/result.h"

namespace OrvaneSettings {

/// Run at registration, also on a tree that exists: what the user has set stays. Every step is tried, and the first
/// failure is the result.
Result CreateSettingsRegistryTree();

} // namespace OrvaneSettings
