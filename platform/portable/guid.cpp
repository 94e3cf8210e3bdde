/*
 * Fills a GUID with system entropy, then sets its version and variant bits; without entropy there
 * is no GUID.
 */
#include "platform/guid.h"

#include <unistd.h>

namespace Platform {

std::optional<GUID> CreateGuid()
{
    GUID guid;
    if (getentropy(&guid, sizeof(guid)) != 0)
        return std::nullopt;

    // RFC 4122: version 4 (random), variant 1.
    guid.Data3 = (guid.Data3 & 0x0FFF) | 0x4000;
    // The low six bits stay random: 0xFF becomes 0xBF.
    guid.Data4[0] = (guid.Data4[0] & 0x3F) | 0x80;
    return guid;
}

} // namespace Platform
