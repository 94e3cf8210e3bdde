#include "platform/registry.h"

#include "platform/terminated_text.h"

#include <windows.h>

#include <new>

namespace Platform {
namespace {

constexpr REGSAM kOpenAccess = KEY_READ | KEY_WRITE | KEY_WOW64_64KEY;
constexpr REGSAM kCreateAccess = kOpenAccess | DELETE | WRITE_DAC;
static_assert(kOpenAccess == 0x2011F && kCreateAccess == 0x7011F);

// REG_NOTIFY_THREAD_AGNOSTIC. Without it a request ends, with a false signal, when the thread that made it exits.
constexpr DWORD kNotifyThreadAgnostic = 0x10000000;

// Asked for a view of the classes root, Wine goes past a sandbox to the real one. We are 64-bit, and get that view
// anyway.
REGSAM AccessUnder(HKEY parent, REGSAM access)
{
    return parent == HKEY_CLASSES_ROOT ? access & ~REGSAM{KEY_WOW64_64KEY} : access;
}

template <class Call>
ErrorNumber WithKey(void* handle, Call call)
{
    return handle ? static_cast<ErrorNumber>(call(static_cast<HKEY>(handle))) : kErrorInvalidHandle;
}

template <class Call>
ErrorNumber WithName(void* handle, std::u16string_view name, Call call)
{
    try {
        const CTerminatedText text(name);
        return WithKey(handle, [&](HKEY key) { return call(key, reinterpret_cast<const wchar_t*>(text.Get())); });
    } catch (const std::bad_alloc&) {
        return kErrorNotEnoughMemory;
    }
}

// The system takes a null buffer as a question for the size, or as a mistake; an empty one is simply too small.
template <class Element, class Source>
Element* NeverNull(std::span<Source> buffer, Element& standIn)
{
    return buffer.empty() ? &standIn : reinterpret_cast<Element*>(buffer.data());
}

// Key and value enumeration take the same leading arguments; the other four ask for nothing.
template <class Function>
ErrorNumber Enumerate(Function function, void* handle, std::uint32_t index, std::span<char16_t> name)
{
    wchar_t standIn = 0;
    auto capacity = static_cast<DWORD>(name.size());
    return WithKey(handle, [&](HKEY key) {
        return function(key, index, NeverNull(name, standIn), &capacity, nullptr, nullptr, nullptr, nullptr);
    });
}

} // namespace

const CRegistryKey& CRegistryKey::LocalMachine()
{
    static const CRegistryKey key(HKEY_LOCAL_MACHINE);
    return key;
}

const CRegistryKey& CRegistryKey::ClassesRoot()
{
    static const CRegistryKey key(HKEY_CLASSES_ROOT);
    return key;
}

void CRegistryKey::Closer::operator()(void* handle) const
{
    // The roots belong to the whole process, and closing one would undo a sandbox.
    if (handle != HKEY_LOCAL_MACHINE && handle != HKEY_CLASSES_ROOT)
        RegCloseKey(static_cast<HKEY>(handle));
}

ErrorNumber CRegistryKey::OpenKey(std::u16string_view path, CRegistryKey& key) const
{
    HKEY opened = nullptr;
    const ErrorNumber error = WithName(m_handle.get(), path, [&](HKEY parent, const wchar_t* text) {
        return RegOpenKeyExW(parent, text, 0, AccessUnder(parent, kOpenAccess), &opened);
    });
    key.m_handle.reset(error ? nullptr : opened);
    return error;
}

ErrorNumber CRegistryKey::CreateKey(std::u16string_view path, const KeyOptions& options, CRegistryKey& key,
                                    bool* isNew) const
{
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), options.security ? options.security->Native() : nullptr, FALSE};
    const DWORD lifetime = options.isVolatile ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
    HKEY opened = nullptr;
    DWORD disposition = 0;
    const ErrorNumber error = WithName(m_handle.get(), path, [&](HKEY parent, const wchar_t* text) {
        return RegCreateKeyExW(parent, text, 0, nullptr, lifetime, AccessUnder(parent, kCreateAccess), &attributes,
                               &opened, &disposition);
    });
    key.m_handle.reset(error ? nullptr : opened);
    if (isNew)
        *isNew = !error && disposition == REG_CREATED_NEW_KEY;
    return error;
}

ErrorNumber CRegistryKey::DeleteKey(std::u16string_view path) const
{
    return WithName(m_handle.get(), path, [](HKEY key, const wchar_t* text) {
        return RegDeleteKeyExW(key, text, AccessUnder(key, KEY_WOW64_64KEY), 0);
    });
}

ErrorNumber CRegistryKey::DeleteTree(std::u16string_view path) const
{
    return WithName(m_handle.get(), path,
                    [](HKEY key, const wchar_t* text) { return RegDeleteTreeW(key, *text ? text : nullptr); });
}

ErrorNumber CRegistryKey::CopyTreeTo(const CRegistryKey& destination) const
{
    return WithKey(m_handle.get(), [&](HKEY source) {
        return WithKey(destination.m_handle.get(), [&](HKEY target) { return RegCopyTreeW(source, nullptr, target); });
    });
}

ErrorNumber CRegistryKey::QueryInfo(KeyInfo& info) const
{
    DWORD subKeys = 0;
    DWORD longestName = 0;
    DWORD values = 0;
    const ErrorNumber error = WithKey(m_handle.get(), [&](HKEY key) {
        return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longestName, nullptr, &values, nullptr,
                                nullptr, nullptr, nullptr);
    });
    if (!error)
        info = {subKeys, longestName, values};
    return error;
}

ErrorNumber CRegistryKey::EnumerateKey(std::uint32_t index, std::span<char16_t> name) const
{
    return Enumerate(RegEnumKeyExW, m_handle.get(), index, name);
}

ErrorNumber CRegistryKey::EnumerateValue(std::uint32_t index, std::span<char16_t> name) const
{
    return Enumerate(RegEnumValueW, m_handle.get(), index, name);
}

ErrorNumber CRegistryKey::QueryValue(std::u16string_view name, std::span<std::byte> data, ValueInfo& info) const
{
    BYTE standIn = 0;
    DWORD type = REG_NONE;
    auto size = static_cast<DWORD>(data.size());
    const ErrorNumber error = WithName(m_handle.get(), name, [&](HKEY key, const wchar_t* text) {
        return RegQueryValueExW(key, text, nullptr, &type, NeverNull(data, standIn), &size);
    });
    if (!error || error == kErrorMoreData)
        info = {static_cast<ValueType>(type), size};
    return error;
}

ErrorNumber CRegistryKey::SetValue(std::u16string_view name, ValueType type, std::span<const std::byte> data) const
{
    return WithName(m_handle.get(), name, [&](HKEY key, const wchar_t* text) {
        return RegSetValueExW(key, text, 0, static_cast<DWORD>(type), reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    });
}

ErrorNumber CRegistryKey::DeleteValue(std::u16string_view name) const
{
    return WithName(m_handle.get(), name, RegDeleteValueW);
}

ErrorNumber CRegistryKey::NotifyValueChange(const CEvent& event) const
{
    return WithKey(m_handle.get(), [&](HKEY key) {
        const DWORD filter = REG_NOTIFY_CHANGE_LAST_SET | kNotifyThreadAgnostic;
        return RegNotifyChangeKeyValue(key, FALSE, filter, event.Handle(), TRUE);
    });
}

} // namespace Platform
