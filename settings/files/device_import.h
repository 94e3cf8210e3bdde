// Brings the device of an Lsx file into the registry.
#pragma once

#include "settings/registry/key_layout.h"

#include <filesystem>

namespace OrvaneSettings {

/// The file is checked whole before anything is written, and a failure removes only the keys that were made for it.
/// May throw `std::bad_alloc`.
Result ImportDevice(const std::filesystem::path& path, const CRegistryKey& devicesKey);

} // namespace OrvaneSettings
