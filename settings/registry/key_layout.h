// The registry tree that the component shares with the companion application: its root, the names in it, and the
// means to add to it safely. Any interactive user can write there, so nothing that it holds is trusted.
#pragma once

#include "foundation/registry_helper.h"

#include <array>

namespace OrvaneSettings {

namespace Registry = Win32Helper::RegistryHelper;
using Platform::CRegistryKey;

// Keys under the root
inline constexpr std::u16string_view kGlobalStoreKey = u"GlobalControl\\Store";
inline constexpr std::u16string_view kProfilesKey = u"Profiles";
inline constexpr std::u16string_view kApplicationsKey = u"Applications";
inline constexpr std::u16string_view kStreamsKey = u"Streams";
inline constexpr std::u16string_view kDevicesKey = u"Devices";
inline constexpr std::u16string_view kEqPresetsKey = u"EqPresets";
inline constexpr std::u16string_view kNotificationClientsKey = u"NotificationClients";

// Keys of a profile, an application or a device
inline constexpr std::u16string_view kStoreKey = u"Store";
inline constexpr std::u16string_view kResetStoreKey = u"ResetStore";

// Values other than settings
inline constexpr std::u16string_view kDefaultProfileIdValue = u"DefaultProfileID";
inline constexpr std::u16string_view kNameValue = u"Name";
inline constexpr std::u16string_view kCanBeDeletedValue = u"CanBeDeleted";
inline constexpr std::u16string_view kCanBeModifiedValue = u"CanBeModified";
inline constexpr std::u16string_view kCanBeResetValue = u"CanBeReset";
inline constexpr std::u16string_view kAppIdValue = u"AppId";
inline constexpr std::u16string_view kExeFullPathValue = u"ExeFullPath";
inline constexpr std::u16string_view kProfileIdValue = u"ProfileId";
inline constexpr std::u16string_view kVisibilityValue = u"Visibility";
inline constexpr std::u16string_view kDeviceIdValue = u"DeviceId";
inline constexpr std::u16string_view kHardwareIdValue = u"HWID";

/// The name of the profile and of the application that registration makes.
inline constexpr std::u16string_view kDefaultName = u"Default";

/// A short name or path, formatted without the heap.
class CRegistryName {
public:
    template <class... Args>
    explicit CRegistryName(std::u16string_view format, const Args&... args)
    {
        Common::FormatWide(m_text, format, args...);
    }

    // NOLINTNEXTLINE(google-explicit-constructor): stands in for its text, as a string does
    operator std::u16string_view() const { return m_text.data(); }

private:
    std::array<char16_t, 128> m_text;
};

/// Opens a key under the settings root; an empty path opens the root.
Result OpenSettingsKey(std::u16string_view subPath, CRegistryKey& key);

/// Likewise, after creating the key if it is missing.
Result CreateSettingsKey(std::u16string_view subPath, CRegistryKey& key);

/// Whether `name` names exactly one sub-key: not its parent, and not one further down.
bool IsKeyName(std::u16string_view name);

/// A random GUID, to name a new profile or application by.
Result CreateId(GUID& id);

/// A sub-key that is being filled. If it had to be created, it is deleted again unless the filling is completed.
class CPendingKey {
public:
    /// `parent` and `name` must outlive the object.
    CPendingKey(const CRegistryKey& parent, std::u16string_view name) : m_parent(parent), m_name(name) {}
    ~CPendingKey();
    CPendingKey(const CPendingKey&) = delete;
    CPendingKey& operator=(const CPendingKey&) = delete;

    Result OpenOrCreate();
    bool IsNew() const { return m_isNew; }
    const CRegistryKey& Key() const { return m_key; }

    /// Keeps the key, and hands it over.
    CRegistryKey Complete() { return std::move(m_key); }

private:
    const CRegistryKey& m_parent;
    std::u16string_view m_name;
    CRegistryKey m_key;
    bool m_isNew = false;
};

} // namespace OrvaneSettings
