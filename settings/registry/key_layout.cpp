/*
 * Finds the way from the local machine's root to the component's keys, and lets callers add a key
 * that disappears again if filling it fails.
 */
#include "settings/registry/key_layout.h"

namespace OrvaneSettings {
namespace {

constexpr std::size_t kLongestName = 255;

// `operation` decides what happens to a missing key: `OpenSettingsKey` passes `OpenSubKey`, and
// `CreateSettingsKey` passes `EnsureSubKey`.
template <class Operation>
Result AtSettingsPath(std::u16string_view subPath, CRegistryKey& key, Operation operation)
{
    std::array<char16_t, kLongestName + 1> path;
    // A path that was cut would lead to some other key.
    if (Common::FormatWide(path, u"Software\\%s\\%s_%s\\OrvaneSettings\\%ls", u"Orvane", u"ORVANEV2", u"2.0.0",
                           subPath) < 0)
        return ReportError("OrvaneSettings::OpenSettingsKey", Result::OutOfBounds);
    return operation(CRegistryKey::LocalMachine(), path.data(), key);
}

} // namespace

Result OpenSettingsKey(std::u16string_view subPath, CRegistryKey& key)
{
    return AtSettingsPath(subPath, key, Registry::OpenSubKey);
}

Result CreateSettingsKey(std::u16string_view subPath, CRegistryKey& key)
{
    return AtSettingsPath(subPath, key, Registry::EnsureSubKey);
}

bool IsKeyName(std::u16string_view name)
{
    // A backslash would lead further down, as "a\b" names b under a, and a null would end the name
    // early in calls that take terminated strings.
    return !name.empty() && name.size() <= kLongestName && name.find(u'\\') == name.npos &&
           name.find(u'\0') == name.npos;
}

Result CreateId(GUID& id)
{
    const std::optional<GUID> created = Platform::CreateGuid();
    if (!created)
        return ReportError("OrvaneSettings::CreateId", Result::SystemError);
    id = *created;
    return Result::Ok;
}

CPendingKey::~CPendingKey()
{
    // Only a key that this object created is deleted. `Complete` moves the key out, so nothing is
    // open here afterwards.
    if (m_isNew && m_key.IsOpen()) {
        m_key.Close();
        static_cast<void>(m_parent.DeleteTree(m_name)); // the failure that led here is the one to report
    }
}

Result CPendingKey::OpenOrCreate()
{
    if (!IsKeyName(m_name))
        return ReportError("OrvaneSettings::CPendingKey::OpenOrCreate", Result::InvalidParameter);
    const Result result = Registry::CreateSubKey(m_parent, m_name, false, m_key);
    // `AlreadyExists` counts as success but leaves `m_isNew` false, so a key that was there before
    // survives a failed filling.
    m_isNew = result == Result::Ok;
    return result == Result::AlreadyExists ? Result::Ok : result;
}

} // namespace OrvaneSettings
