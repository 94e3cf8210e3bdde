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

/// A GUID from the five groups of its text form.
constexpr GUID MakeGuid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint64_t e)
{
    GUID guid{a, b, c, {}};
    const std::uint64_t tail = std::uint64_t{d} << 48 | e;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(tail >> (56 - 8 * i));
    return guid;
}

/// A new random GUID, or nothing when the system cannot make one.
std::optional<GUID> CreateGuid();

} // namespace Platform
