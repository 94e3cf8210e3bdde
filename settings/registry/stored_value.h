// A setting as registry values: a scalar is a DWORD under the setting's name; anything else is binary data, with
// the number of its elements in a DWORD "<name>Count".
#pragma once

#include "settings/catalogue.h"
#include "settings/registry/key_layout.h"

namespace OrvaneSettings {

CRegistryName CountValueName(const SettingDescriptor& row);

Result WriteStoredValue(const CRegistryKey& key, const SettingDescriptor& row, const SettingValue& value);

/// Sets `missing` when the key lacks the value or has been deleted. A count that the data does not bear out gives
/// `Result::CannotRead`, and a buffer that is too small `Result::OutOfBounds`.
Result ReadStoredValue(const CRegistryKey& key, const SettingDescriptor& row, ValueBuffer& buffer, bool& missing);

/// Replaces a float that is not finite, or an array that holds one, by the default: it would poison every filter.
void ReplaceNonFinite(const SettingDescriptor& row, ValueBuffer& buffer);

} // namespace OrvaneSettings
