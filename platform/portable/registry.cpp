// The in-memory registry's handles, roots and sandbox. The keys themselves are `CRegistryNode`s.
#include "platform/registry.h"

#include "platform/portable/registry_node.h"
#include "platform/registry_sandbox.h"

#include <new>
#include <utility>

namespace Platform {
namespace {

// What a key's handle points to. It keeps the node alive, also after the key has been deleted.
using OpenNode = CRegistryNode::Pointer;

// Fresh roots are live, empty nodes without a parent, which is what `IsRoot` tests.
struct Roots {
    OpenNode localMachine = std::make_shared<CRegistryNode>();
    OpenNode classesRoot = std::make_shared<CRegistryNode>();
};

// Guards the tree's shape and the contents of `g_roots`. It is taken before a node's value lock,
// and it is not recursive.
std::mutex g_treeLock;

// Made before `main`, so that no later call has to allocate them. A sandbox swaps its own in.
Roots g_roots;

// Runs an operation on the node behind a handle without the tree's lock, so the operation must
// test for deletion itself. Running out of memory becomes an error number here, which keeps
// exceptions from the callers.
template <class Operation>
ErrorNumber WithValues(void* handle, Operation operation)
{
    if (!handle)
        return kErrorInvalidHandle;
    try {
        return operation(**static_cast<OpenNode*>(handle));
    } catch (const std::bad_alloc&) {
        return kErrorNotEnoughMemory;
    }
}

// Holds the tree's lock across both the deletion test and the operation, so the key cannot be
// deleted between them.
template <class Operation>
ErrorNumber WithTree(void* handle, Operation operation)
{
    const std::lock_guard lock(g_treeLock);
    return WithValues(handle,
                      [&](CRegistryNode& node) { return node.IsDeleted() ? kErrorKeyDeleted : operation(node); });
}

// Windows takes names as terminated text.
std::u16string_view UpToTerminator(std::u16string_view name)
{
    // Without a terminator `find` gives `npos`, and the whole name stays.
    return name.substr(0, name.find(u'\0'));
}

// An empty path finds `parent` itself, so a key can delete itself through its own handle, but a
// root is refused.
ErrorNumber DeleteAt(CRegistryNode& parent, std::u16string_view path, bool withSubKeys)
{
    // This pointer keeps the node alive while `Delete` takes it out of its parent's map.
    OpenNode node;
    if (const ErrorNumber error = parent.Find(path, node))
        return error;
    if (node->IsRoot() || (node->HasSubKeys() && !withSubKeys))
        return kErrorAccessDenied;
    node->Delete();
    return kErrorSuccess;
}

} // namespace

const CRegistryKey& CRegistryKey::LocalMachine()
{
    // The handle is the address of the global pointer, not a copy of it, so swapping the contents
    // of `g_roots` redirects this key too.
    static const CRegistryKey key(&g_roots.localMachine);
    return key;
}

const CRegistryKey& CRegistryKey::ClassesRoot()
{
    static const CRegistryKey key(&g_roots.classesRoot);
    return key;
}

void CRegistryKey::Closer::operator()(void* handle) const
{
    // Root handles point into `g_roots` and were not allocated, so they must not be freed.
    if (handle == &g_roots.localMachine || handle == &g_roots.classesRoot)
        return;
    // The handle's address identifies its watches. They end before the pointer is released, since
    // that may destroy the node.
    const std::unique_ptr<OpenNode> node(static_cast<OpenNode*>(handle));
    (*node)->EndWatches(handle);
}

ErrorNumber CRegistryKey::OpenKey(std::u16string_view path, CRegistryKey& key) const
{
    std::unique_ptr<OpenNode> opened;
    const ErrorNumber error = WithTree(m_handle.get(), [&](CRegistryNode& node) {
        // Allocated inside the operation, where `WithValues` catches a failure.
        opened = std::make_unique<OpenNode>();
        return node.Find(UpToTerminator(path), *opened);
    });
    // The old handle is closed only now, since `key` may be the very object that the path was
    // opened from. On an error `opened` frees its pointer itself: that may be null, which `Closer`
    // would dereference.
    key.m_handle.reset(error ? nullptr : opened.release());
    return error;
}

ErrorNumber CRegistryKey::CreateKey(std::u16string_view path, const KeyOptions& options, CRegistryKey& key,
                                    bool* isNew) const
{
    std::unique_ptr<OpenNode> opened;
    bool created = false;
    const ErrorNumber error = WithTree(m_handle.get(), [&](CRegistryNode& node) {
        opened = std::make_unique<OpenNode>();
        return node.Create(UpToTerminator(path), options.isVolatile, *opened, created);
    });
    key.m_handle.reset(error ? nullptr : opened.release());
    // `created` can be true although the call failed, as when a lasting key is refused under a
    // volatile one.
    if (isNew)
        *isNew = !error && created;
    return error;
}

ErrorNumber CRegistryKey::DeleteKey(std::u16string_view path) const
{
    return WithTree(m_handle.get(), [&](CRegistryNode& node) { return DeleteAt(node, UpToTerminator(path), false); });
}

ErrorNumber CRegistryKey::DeleteTree(std::u16string_view path) const
{
    // Trimmed before the test for emptiness, so a path that starts with a terminator empties this
    // key as well.
    path = UpToTerminator(path);
    return WithTree(m_handle.get(), [&](CRegistryNode& node) {
        if (!path.empty())
            return DeleteAt(node, path, true);
        node.Clear();
        return kErrorSuccess;
    });
}

ErrorNumber CRegistryKey::CopyTreeTo(const CRegistryKey& destination) const
{
    return WithTree(m_handle.get(), [&](CRegistryNode& source) {
        // The tree's lock is already held and cannot be taken twice, so the target goes through
        // `WithValues` and its deletion is tested by hand.
        return WithValues(destination.m_handle.get(), [&](CRegistryNode& target) {
            return target.IsDeleted() ? kErrorKeyDeleted : source.CopyTo(target);
        });
    });
}

ErrorNumber CRegistryKey::QueryInfo(KeyInfo& info) const
{
    return WithTree(m_handle.get(), [&](CRegistryNode& node) {
        info = node.Info();
        return kErrorSuccess;
    });
}

ErrorNumber CRegistryKey::EnumerateKey(std::uint32_t index, std::span<char16_t> name) const
{
    return WithTree(m_handle.get(), [&](CRegistryNode& node) { return node.EnumerateKey(index, name); });
}

ErrorNumber CRegistryKey::EnumerateValue(std::uint32_t index, std::span<char16_t> name) const
{
    return WithValues(m_handle.get(), [&](CRegistryNode& node) { return node.EnumerateValue(index, name); });
}

ErrorNumber CRegistryKey::QueryValue(std::u16string_view name, std::span<std::byte> data, ValueInfo& info) const
{
    // Only the terminator ends a value's name; a backslash in it is an ordinary character.
    return WithValues(m_handle.get(),
                      [&](CRegistryNode& node) { return node.QueryValue(UpToTerminator(name), data, info); });
}

ErrorNumber CRegistryKey::SetValue(std::u16string_view name, ValueType type, std::span<const std::byte> data) const
{
    return WithValues(m_handle.get(),
                      [&](CRegistryNode& node) { return node.SetValue(UpToTerminator(name), type, data); });
}

ErrorNumber CRegistryKey::DeleteValue(std::u16string_view name) const
{
    return WithValues(m_handle.get(), [&](CRegistryNode& node) { return node.DeleteValue(UpToTerminator(name)); });
}

ErrorNumber CRegistryKey::NotifyValueChange(const CEvent& event) const
{
    // The handle serves as the owner, so that `Closer` can find and end the request.
    return WithValues(m_handle.get(), [&](CRegistryNode& node) { return node.Watch(m_handle.get(), event); });
}

struct CRegistrySandbox::State {
    Roots hidden; ///< the roots that were there before
};

// The new roots are allocated before the lock is taken; the swap then puts them in place and keeps
// the old ones.
CRegistrySandbox::CRegistrySandbox() : m_state(std::make_unique<State>())
{
    const std::lock_guard lock(g_treeLock);
    std::swap(g_roots, m_state->hidden);
}

CRegistrySandbox::~CRegistrySandbox()
{
    const std::lock_guard lock(g_treeLock);
    // Must come before the swap, or the hidden roots would be deleted instead. Handles still open
    // in the sandbox give `kErrorKeyDeleted` from here on.
    g_roots.localMachine->Delete();
    g_roots.classesRoot->Delete();
    std::swap(g_roots, m_state->hidden);
}

} // namespace Platform
