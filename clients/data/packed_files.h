// The contents of this folder's .zlib files, which the build turns into read-only arrays.
#pragma once

#include <cstdint>
#include <span>

namespace OrvaneClients {

using PackedFiles = std::span<const std::span<const std::uint8_t>>;

/// In order of id.
extern const PackedFiles kPackedBases;
extern const PackedFiles kPackedLeftRooms;
extern const PackedFiles kPackedRightRooms;

} // namespace OrvaneClients
