// The registry, in its 64-bit view: Windows' own, or elsewhere one in memory that behaves like it. Names compare
// without regard to case, paths are names joined by backslashes, and every answer is a Windows error number.
#pragma once

#include "platform/error_numbers.h"
#include "platform/event.h"
#include "platform/security_descriptor.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace Platform {

/// A buffer of this many characters holds any key's name and its terminator.
inline constexpr std::size_t kKeyNameBufferSize = 257;

/// The types that the component uses; a stored value may have any other number.
enum class ValueType : std::uint32_t { None = 0, String = 1, Binary = 3, Dword = 4 };

struct ValueInfo {
    ValueType type = ValueType::None;
    std::size_t size = 0; ///< in bytes
};

struct KeyInfo {
    std::uint32_t subKeyCount = 0;
    std::uint32_t longestSubKeyName = 0; ///< in characters, without the terminator
    std::uint32_t valueCount = 0;
};

/// What new keys are made with; a key that exists stays as it is.
struct KeyOptions {
    bool isVolatile = false;                       ///< gone at restart, and can have only volatile sub-keys
    const CSecurityDescriptor* security = nullptr; ///< null: the parent's access list is inherited
};

/// Owns a handle to a key, which any number of threads may use at once. Without a key every operation gives
/// `kErrorInvalidHandle`, and once its key is deleted `kErrorKeyDeleted`. Nothing throws.
///
/// Reading a value, replacing one by another of its size, and closing or deleting a key allocate nothing.
class CRegistryKey {
public:
    static const CRegistryKey& LocalMachine();
    static const CRegistryKey& ClassesRoot();

    CRegistryKey() = default;

    void Close() { m_handle.reset(); }
    bool IsOpen() const { return m_handle != nullptr; }

    /// Opens a key for reading and writing; an empty path opens this one again. A failure leaves `key` closed.
    [[nodiscard]] ErrorNumber OpenKey(std::u16string_view path, CRegistryKey& key) const;

    /// Likewise, after making whichever keys of the path are missing.
    [[nodiscard]] ErrorNumber CreateKey(std::u16string_view path, const KeyOptions& options, CRegistryKey& key,
                                        bool* isNew = nullptr) const;

    /// Deletes a key with its values; one that has sub-keys gives `kErrorAccessDenied`.
    [[nodiscard]] ErrorNumber DeleteKey(std::u16string_view path) const;

    /// Deletes a key with all that is under it. An empty path empties this key, which stays.
    [[nodiscard]] ErrorNumber DeleteTree(std::u16string_view path = {}) const;

    /// Copies this key's values and sub-keys over those of a key outside its tree.
    [[nodiscard]] ErrorNumber CopyTreeTo(const CRegistryKey& destination) const;

    [[nodiscard]] ErrorNumber QueryInfo(KeyInfo& info) const;

    /// The terminated name of a sub-key, in alphabetical order; `kErrorNoMoreItems` past the last, and
    /// `kErrorMoreData` when it does not fit.
    [[nodiscard]] ErrorNumber EnumerateKey(std::uint32_t index, std::span<char16_t> name) const;

    /// Likewise for values, in no particular order.
    [[nodiscard]] ErrorNumber EnumerateValue(std::uint32_t index, std::span<char16_t> name) const;

    /// Reads a value; the empty name is the key's default value. One that does not fit gives `kErrorMoreData` and
    /// its `info` all the same, so an empty buffer asks for the size. Only a success leaves `data` defined.
    [[nodiscard]] ErrorNumber QueryValue(std::u16string_view name, std::span<std::byte> data, ValueInfo& info) const;

    [[nodiscard]] ErrorNumber SetValue(std::u16string_view name, ValueType type, std::span<const std::byte> data) const;
    [[nodiscard]] ErrorNumber DeleteValue(std::u16string_view name) const;

    /// Resets `event`, to signal it once: when a value of this key next changes, or this handle is closed. Writing
    /// what is there already is no change. The request outlives the thread that made it. Do not count on a
    /// signal when the key is deleted: Wine gives none.
    [[nodiscard]] ErrorNumber NotifyValueChange(const CEvent& event) const;

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    explicit CRegistryKey(void* handle) : m_handle(handle) {}

    std::unique_ptr<void, Closer> m_handle;
};

} // namespace Platform
