// The system's GUID type, comparable with `==`, and the making of new ones.
#pragma once

#include <cstdint>
#include <optional>

#ifdef _WIN32
#include <guiddef.h>
#else
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    bool operator==(const GUID&) const = default;
};
#endif

static_assert(sizeof(GUID) == 16);

namespace Platform {

/// A new random GUID, or nothing when the system cannot make one.
std::optional<GUID> CreateGuid();

} // namespace Platform
