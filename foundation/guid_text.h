// GUIDs in the braced text form that key names, registry values and files hold. Inside `Common` the type must be
// written `::GUID`, since this namespace has its name.
#pragma once

#include "foundation/result.h"
#include "platform/guid.h"

#include <array>
#include <string_view>

namespace Common::GUID {

/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, and its terminator.
using GuidText = std::array<char16_t, 39>;

GuidText GuidToString(const ::GUID& guid);

/// Reads as scanf would: the opening brace is optional, a field may be short, and what follows the last is ignored.
/// Text that is no GUID gives `InvalidParameter` and leaves `guid` as it was.
Result StringToGuid(std::u16string_view text, ::GUID& guid);

} // namespace Common::GUID
