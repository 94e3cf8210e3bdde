// The Windows error numbers that the platform layer answers with, on either system.
#pragma once

#include <cstdint>

namespace Platform {

using ErrorNumber = std::uint32_t;

inline constexpr ErrorNumber kErrorSuccess = 0;
inline constexpr ErrorNumber kErrorFileNotFound = 2;
inline constexpr ErrorNumber kErrorAccessDenied = 5;
inline constexpr ErrorNumber kErrorInvalidHandle = 6;
inline constexpr ErrorNumber kErrorNotEnoughMemory = 8;
inline constexpr ErrorNumber kErrorInvalidParameter = 87;
inline constexpr ErrorNumber kErrorBadPathName = 161;
inline constexpr ErrorNumber kErrorMoreData = 234;
inline constexpr ErrorNumber kErrorNoMoreItems = 259;
inline constexpr ErrorNumber kErrorKeyDeleted = 1018;
inline constexpr ErrorNumber kErrorChildMustBeVolatile = 1021;

} // namespace Platform
