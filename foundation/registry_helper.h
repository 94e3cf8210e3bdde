// The component's way into the registry: keys with the shared security descriptor, typed values, and the system's
// error numbers turned into reported result codes. Nothing throws. Reading a value, and replacing one by another of
// its size, allocate nothing, so the audio thread may do both.
#pragma once

#include "foundation/result.h"
#include "platform/guid.h"
#include "platform/registry.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Win32Helper::RegistryHelper {

using Platform::CRegistryKey;

// Keys

/// Gives `AlreadyExists` for a key that was there, which is then open like a new one.
Result CreateSubKey(const CRegistryKey& parent, std::u16string_view path, bool isVolatile, CRegistryKey& key);

/// `CreateSubKey` of a lasting key, for callers to whom one that was there is as good.
Result EnsureSubKey(const CRegistryKey& parent, std::u16string_view path, CRegistryKey& key);

/// Gives `NotFound` for a key that is missing or deleted.
Result OpenSubKey(const CRegistryKey& parent, std::u16string_view path, CRegistryKey& key);

/// The names of all sub-keys, in the registry's order.
Result GetSubKeysInfo(const CRegistryKey& key, std::vector<std::u16string>& names);

/// The names of the first `count` sub-keys, less any that cannot be read. Gives `NotFound` when there are fewer, and
/// `OutOfBounds` for a name that with its terminator exceeds `capacity`; the names before it are kept.
Result GetSubKeyNames(const CRegistryKey& key, std::uint32_t count, std::size_t capacity,
                      std::vector<std::u16string>& names);

/// One terminated name: `NotFound` past the last, `OutOfBounds` when it does not fit.
Result GetSubKeyName(const CRegistryKey& key, std::uint32_t index, std::span<char16_t> name);

// Values. A key that is not open, or a value of another type, gives `InvalidParameter`, and a deleted key
// `Unavailable`. A missing value gives `NotFound`, or where there is a `missing` flag sets it and succeeds.

Result SetDwValue(const CRegistryKey& key, std::u16string_view name, std::uint32_t value);

/// A value larger than a DWORD, whatever its type, gives `CannotRead`.
Result TryGetDwValue(const CRegistryKey& key, std::u16string_view name, std::uint32_t& value, bool& missing);
Result GetDwValue(const CRegistryKey& key, std::u16string_view name, std::uint32_t& value);

/// Any DWORD but 0 is true; a failure gives false.
Result GetBoolValue(const CRegistryKey& key, std::u16string_view name, bool& value);

/// A float is stored as the DWORD of its bits.
Result GetFloatValue(const CRegistryKey& key, std::u16string_view name, float& value);

Result SetStringValue(const CRegistryKey& key, std::u16string_view name, std::u16string_view text);

/// Reads terminated text, however it was stored. Text that with its terminator exceeds the buffer gives
/// `CannotWrite`. A failure leaves the buffer empty, and a missing value leaves it alone.
Result TryGetStringValue(const CRegistryKey& key, std::u16string_view name, std::span<char16_t> text, bool& missing);
Result GetStringValue(const CRegistryKey& key, std::u16string_view name, std::span<char16_t> text);

Result SetGuidValue(const CRegistryKey& key, std::u16string_view name, const GUID& guid);

/// Text that is no GUID reads as the null GUID.
Result GetGuidValue(const CRegistryKey& key, std::u16string_view name, GUID& guid, bool& missing);
Result GetGuidValue(const CRegistryKey& key, std::u16string_view name, GUID& guid);

Result SetBinaryValue(const CRegistryKey& key, std::u16string_view name, std::span<const std::byte> data);

/// Reads `size` bytes, which may be fewer than the buffer holds; more give `OutOfBounds`, with their `size`. Here a
/// deleted key counts as a missing value.
Result TryGetBinaryValue(const CRegistryKey& key, std::u16string_view name, std::span<std::byte> data,
                         std::size_t& size, bool& missing);

/// The size alone, by the same rules.
Result TryGetBinarySize(const CRegistryKey& key, std::u16string_view name, std::size_t& size, bool& missing);

/// A set of 64 bits a word, lowest first: bit i is stored in byte i / 8 at position i % 8.
Result SetBitsetValue(const CRegistryKey& key, std::u16string_view name, std::span<const std::uint64_t> words);

/// Bits that a short value lacks are clear, as are all after a failure; a longer value gives `OutOfBounds`.
Result GetBitsetValue(const CRegistryKey& key, std::u16string_view name, std::span<std::uint64_t> words);

} // namespace Win32Helper::RegistryHelper
