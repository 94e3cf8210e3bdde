// One key of the in-memory registry.
#pragma once

#include "platform/registry.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

/// Orders names as Windows does: by their upper case.
struct NameOrder {
    using is_transparent = void;
    bool operator()(std::u16string_view left, std::u16string_view right) const;
};

/// Values are guarded by a lock of the key's own, so that threads with different keys never meet. The shape of the
/// tree is guarded by one lock for all keys, which the caller takes, and takes first. An operation that runs out of
/// memory throws and changes nothing, but for a copy, which keeps what it had done.
class CRegistryNode : public std::enable_shared_from_this<CRegistryNode> {
public:
    using Pointer = std::shared_ptr<CRegistryNode>;

    ErrorNumber QueryValue(std::u16string_view name, std::span<std::byte> data, ValueInfo& info) const;
    ErrorNumber SetValue(std::u16string_view name, ValueType type, std::span<const std::byte> data);
    ErrorNumber DeleteValue(std::u16string_view name);
    ErrorNumber EnumerateValue(std::uint32_t index, std::span<char16_t> name) const;

    /// Asks for a signal at the next change of a value. `owner` is the handle that asks, and may end its requests.
    ErrorNumber Watch(const void* owner, const CEvent& event);
    void EndWatches(const void* owner);

    // The rest needs the tree's lock and, but for the first, a key that has not been deleted.

    bool IsDeleted() const { return m_isDeleted; }
    KeyInfo Info() const;
    ErrorNumber EnumerateKey(std::uint32_t index, std::span<char16_t> name) const;
    ErrorNumber Find(std::u16string_view path, Pointer& found);
    ErrorNumber Create(std::u16string_view path, bool isVolatile, Pointer& key, bool& isNew);
    ErrorNumber CopyTo(CRegistryNode& destination) const;

    /// Deletes the values and the sub-keys.
    void Clear();

    /// Deletes this key and all under it. The caller holds a pointer to it.
    void Delete();

    bool IsRoot() const { return m_parent == nullptr; }
    bool HasSubKeys() const { return !m_subKeys.empty(); }

private:
    struct Value {
        ValueType type;
        std::vector<std::byte> data;
    };
    struct Request {
        const void* owner;
        CEvent event;
    };
    using Values = std::map<std::u16string, Value, NameOrder>;

    CRegistryNode& Descend(std::u16string_view& path);
    Pointer AddSubKey(std::u16string_view name, bool isVolatile);
    Values CopyValues() const;
    void SignalChange();

    std::u16string m_name;
    bool m_isVolatile = false;
    CRegistryNode* m_parent = nullptr;
    std::map<std::u16string_view, Pointer, NameOrder> m_subKeys; ///< by their `m_name`

    mutable std::mutex m_valueLock;
    Values m_values;
    std::vector<Request> m_requests;

    bool m_isDeleted = false; ///< set under both locks, so either is enough to read it
};

} // namespace Platform
