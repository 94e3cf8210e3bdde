/*
 * Keeps a key's values and sub-keys in two maps ordered without regard to case, and signals
 * waiting events when values change. Path operations check the whole path, then walk it from key
 * to key under the tree's lock, which the caller holds. Value operations take the key's own lock
 * and test for deletion themselves. A watch is a one-time request, signalled and dropped by the
 * next change, by deletion or by the closing of its handle. Deletion flags a key, empties it
 * recursively and only then unlinks it from its parent.
 */
#include "platform/portable/registry_node.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <utility>

namespace Platform {
namespace {

constexpr std::size_t kMaxKeyNameLength = kKeyNameBufferSize - 1;
constexpr std::size_t kMaxValueNameLength = 16383;

// Not the process's locale: the order of stored names must never change.
const locale_t g_unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});

// Maps one UTF-16 unit at a time. If the locale could not be made, units from 0x80 up stay as they
// are and compare exactly.
std::wint_t UpperCase(char16_t unit)
{
    if (unit >= 0x80 && g_unicode)
        return towupper_l(unit, g_unicode);
    return unit >= u'a' && unit <= u'z' ? unit - (u'a' - u'A') : unit;
}

// Removes the first name from a path, with all the backslashes after it.
std::u16string_view TakeName(std::u16string_view& path)
{
    const std::u16string_view name = path.substr(0, path.find(u'\\'));
    // With two backslashes between "Soft" and "Key" the search starts at 4 and stops at 6, leaving
    // "Key". After the last name it gives `npos`, which `min` turns into the path's end.
    path.remove_prefix(std::min(path.find_first_not_of(u'\\', name.size()), path.size()));
    return name;
}

ErrorNumber CheckPath(std::u16string_view path)
{
    // With this refused, and `TakeName` eating repeated backslashes, no name in a path is ever
    // empty.
    if (path.starts_with(u'\\'))
        return kErrorBadPathName;
    while (!path.empty()) {
        if (TakeName(path).size() > kMaxKeyNameLength)
            return kErrorInvalidParameter;
    }
    return kErrorSuccess;
}

template <class Map>
ErrorNumber CopyName(const Map& map, std::uint32_t index, std::span<char16_t> buffer)
{
    if (index >= map.size())
        return kErrorNoMoreItems;
    const std::u16string_view name = std::next(map.begin(), index)->first;
    // Equal sizes fail too, since the terminator needs a place: a name of 3 needs a buffer of 4.
    if (name.size() >= buffer.size())
        return kErrorMoreData;
    *std::ranges::copy(name, buffer.begin()).out = u'\0';
    return kErrorSuccess;
}

} // namespace

bool NameOrder::operator()(std::u16string_view left, std::u16string_view right) const
{
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t index = 0; index < common; ++index) {
        // The first units that differ in upper case decide. If none do, the shorter name comes
        // first: "key" before "KEYS", while "key" and "KEY" are the same entry to a map.
        if (left[index] != right[index] && UpperCase(left[index]) != UpperCase(right[index]))
            return UpperCase(left[index]) < UpperCase(right[index]);
    }
    return left.size() < right.size();
}

ErrorNumber CRegistryNode::QueryValue(std::u16string_view name, std::span<std::byte> data, ValueInfo& info) const
{
    const std::lock_guard lock(m_valueLock);
    if (m_isDeleted)
        return kErrorKeyDeleted;
    const auto entry = m_values.find(name);
    if (entry == m_values.end())
        return kErrorFileNotFound;

    // Filled in before the size is tested, so that a caller whose buffer is too small learns the
    // size it needs.
    info = {entry->second.type, entry->second.data.size()};
    if (info.size > data.size())
        return kErrorMoreData;
    std::ranges::copy(entry->second.data, data.begin());
    return kErrorSuccess;
}

ErrorNumber CRegistryNode::SetValue(std::u16string_view name, ValueType type, std::span<const std::byte> data)
{
    if (name.size() > kMaxValueNameLength)
        return kErrorInvalidParameter;
    const std::lock_guard lock(m_valueLock);
    if (m_isDeleted)
        return kErrorKeyDeleted;

    if (const auto entry = m_values.find(name); entry == m_values.end()) {
        m_values.emplace(name, Value{type, {data.begin(), data.end()}});
    } else {
        Value& value = entry->second;
        // Writing the same type and bytes again must not use up the watches.
        if (value.type == type && std::ranges::equal(value.data, data))
            return kErrorSuccess;
        // The only step here that can run out of memory, taken while the old value is still whole.
        value.data.reserve(data.size());
        value.data.assign(data.begin(), data.end());
        value.type = type;
    }
    SignalChange();
    return kErrorSuccess;
}

ErrorNumber CRegistryNode::DeleteValue(std::u16string_view name)
{
    const std::lock_guard lock(m_valueLock);
    if (m_isDeleted)
        return kErrorKeyDeleted;
    const auto entry = m_values.find(name);
    if (entry == m_values.end())
        return kErrorFileNotFound;
    m_values.erase(entry);
    SignalChange();
    return kErrorSuccess;
}

ErrorNumber CRegistryNode::EnumerateValue(std::uint32_t index, std::span<char16_t> name) const
{
    const std::lock_guard lock(m_valueLock);
    return m_isDeleted ? kErrorKeyDeleted : CopyName(m_values, index, name);
}

CRegistryNode::Values CRegistryNode::CopyValues() const
{
    // The lock is released on return, so `CopyTo` writes to the destination without holding two
    // value locks at once.
    const std::lock_guard lock(m_valueLock);
    return m_values;
}

ErrorNumber CRegistryNode::Watch(const void* owner, const CEvent& event)
{
    // A handle of our own, since the caller may close its event first.
    Request request{owner, {}};
    if (const ErrorNumber error = request.event.Duplicate(event.Handle()))
        return error;
    // A wait of no length takes a signal left from earlier. It comes before the request is stored,
    // or it could swallow the signal of a real change.
    event.Wait({});

    const std::lock_guard lock(m_valueLock);
    if (m_isDeleted)
        return kErrorKeyDeleted;
    m_requests.push_back(std::move(request));
    return kErrorSuccess;
}

void CRegistryNode::EndWatches(const void* owner)
{
    const std::lock_guard lock(m_valueLock);
    for (const Request& request : m_requests) {
        if (request.owner == owner)
            request.event.Set();
    }
    std::erase_if(m_requests, [owner](const Request& request) { return request.owner == owner; });
}

// The caller holds `m_valueLock`. Dropping the requests makes each signal a single one.
void CRegistryNode::SignalChange()
{
    for (const Request& request : m_requests)
        request.event.Set();
    m_requests.clear();
}

KeyInfo CRegistryNode::Info() const
{
    std::size_t longestName = 0;
    for (const auto& entry : m_subKeys)
        longestName = std::max(longestName, entry.first.size());

    const std::lock_guard lock(m_valueLock);
    return {.subKeyCount = static_cast<std::uint32_t>(m_subKeys.size()),
            .longestSubKeyName = static_cast<std::uint32_t>(longestName),
            .valueCount = static_cast<std::uint32_t>(m_values.size())};
}

ErrorNumber CRegistryNode::EnumerateKey(std::uint32_t index, std::span<char16_t> name) const
{
    return CopyName(m_subKeys, index, name);
}

// Follows a path as far as its keys exist, and leaves the rest in it.
CRegistryNode& CRegistryNode::Descend(std::u16string_view& path)
{
    CRegistryNode* node = this;
    // `path` moves on only after a name has been found. If only A exists, A\B\C gives A and leaves
    // B\C.
    for (std::u16string_view rest = path; !rest.empty(); path = rest) {
        const auto entry = node->m_subKeys.find(TakeName(rest));
        if (entry == node->m_subKeys.end())
            break;
        node = entry->second.get();
    }
    return *node;
}

ErrorNumber CRegistryNode::Find(std::u16string_view path, Pointer& found)
{
    if (const ErrorNumber error = CheckPath(path))
        return error;
    CRegistryNode& node = Descend(path);
    if (!path.empty())
        return kErrorFileNotFound;
    // Needs a node owned by a shared pointer, which the local `nursery` in `Create` is not.
    found = node.shared_from_this();
    return kErrorSuccess;
}

CRegistryNode::Pointer CRegistryNode::AddSubKey(std::u16string_view name, bool isVolatile)
{
    auto subKey = std::make_shared<CRegistryNode>();
    subKey->m_name = name;
    subKey->m_isVolatile = isVolatile;
    subKey->m_parent = this;
    // The map's key is a view of the node's own `m_name`, so the name must be set first and must
    // not change while the node is listed.
    m_subKeys.emplace(subKey->m_name, subKey);
    return subKey;
}

ErrorNumber CRegistryNode::Create(std::u16string_view path, bool isVolatile, Pointer& key, bool& isNew)
{
    if (const ErrorNumber error = CheckPath(path))
        return error;
    CRegistryNode& existing = Descend(path);
    isNew = !path.empty();
    if (!isNew)
        return existing.Find({}, key);
    // One test is enough, since all the new keys below get the same flag.
    if (existing.m_isVolatile && !isVolatile)
        return kErrorChildMustBeVolatile;

    // The new keys grow apart from the tree and join it in a step that cannot fail.
    CRegistryNode nursery;
    const Pointer first = nursery.AddSubKey(TakeName(path), isVolatile);
    // `key` moves down with each new key and ends at the deepest. If memory runs out, `nursery`
    // takes the unfinished branch with it.
    for (key = first; !path.empty();)
        key = key->AddSubKey(TakeName(path), isVolatile);
    first->m_parent = &existing;
    // Moves the map's entry without allocating. `Descend` found no such name here, so nothing
    // stays behind.
    existing.m_subKeys.merge(nursery.m_subKeys);
    return kErrorSuccess;
}

ErrorNumber CRegistryNode::CopyTo(CRegistryNode& destination) const
{
    // Walks up from the destination, refusing this key itself and any key below it.
    for (const CRegistryNode* node = &destination; node; node = node->m_parent) {
        if (node == this)
            return kErrorInvalidParameter;
    }

    for (const auto& [name, value] : CopyValues()) {
        if (const ErrorNumber error = destination.SetValue(name, value.type, value.data))
            return error;
    }
    for (const auto& [name, subKey] : m_subKeys) {
        Pointer copy;
        bool isNew = false;
        // Copies are asked for as lasting keys, so a volatile destination that lacks the sub-key
        // gives `kErrorChildMustBeVolatile`. A sub-key that exists is reused.
        if (const ErrorNumber error = destination.Create(name, false, copy, isNew))
            return error;
        if (const ErrorNumber error = subKey->CopyTo(*copy))
            return error;
    }
    return kErrorSuccess;
}

void CRegistryNode::Clear()
{
    // Each `Delete` erases its own entry from this map, which ends the loop; the temporary pointer
    // keeps the node alive meanwhile.
    while (HasSubKeys())
        Pointer(m_subKeys.begin()->second)->Delete();

    const std::lock_guard lock(m_valueLock);
    if (!m_values.empty())
        SignalChange();
    m_values.clear();
}

void CRegistryNode::Delete()
{
    {
        const std::lock_guard lock(m_valueLock);
        // Set before anything is removed, so that no value or watch can be added behind the
        // clearing.
        m_isDeleted = true;
        SignalChange();
    }
    // Takes the value lock itself, so the block above must have released it.
    Clear();
    // Erasing drops the parent's reference, so it comes last. A root has no parent and stays where
    // it is.
    if (m_parent)
        std::exchange(m_parent, nullptr)->m_subKeys.erase(m_name);
}

} // namespace Platform
