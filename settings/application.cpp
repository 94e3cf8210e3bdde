#include "settings/application.h"

#include "settings/profile_settings.h"

#include <mutex>

namespace OrvaneSettings {

std::u16string_view CApplication::NameOf(std::u16string_view executablePath)
{
    std::u16string_view name = executablePath.substr(0, executablePath.find(u'\0'));
    if (name.size() >= 2 && name[1] == u':')
        name.remove_prefix(2);
    name.remove_prefix(name.find_last_of(u"\\/") + 1);
    return IsKeyName(name) ? name : kDefaultName;
}

Result CApplication::Register(const CRegistryKey& applications, std::u16string_view executablePath)
{
    // A new application often opens several streams at once, and none of them may meet its key half filled.
    static std::mutex registrationLock;
    const std::lock_guard guard(registrationLock);

    CPendingKey pending(applications, NameOf(executablePath));
    RETURN_IF_FAILED(pending.OpenOrCreate());
    RETURN_IF_FAILED(pending.IsNew() ? FillNewKey(pending.Key(), executablePath)
                                     : Registry::GetGuidValue(pending.Key(), kAppIdValue, m_id));
    m_key = pending.Complete();
    return Result::Ok;
}

Result CApplication::Open(const CRegistryKey& applications, std::u16string_view name)
{
    if (!IsKeyName(name))
        return ReportError("OrvaneSettings::COrvaneSettingsStreamRegistry::Open", Result::InvalidParameter);
    RETURN_IF_FAILED(Registry::OpenSubKey(applications, name, m_key));
    return Registry::GetGuidValue(m_key, kAppIdValue, m_id);
}

Result CApplication::FillNewKey(const CRegistryKey& key, std::u16string_view executablePath)
{
    RETURN_IF_FAILED(CreateId(m_id));
    RETURN_IF_FAILED(Registry::SetGuidValue(key, kAppIdValue, m_id));
    RETURN_IF_FAILED(Registry::SetStringValue(key, kNameValue, NameOf(executablePath)));
    RETURN_IF_FAILED(Registry::SetStringValue(key, kExeFullPathValue, executablePath));

    COrvaneSettingsProfileRegistry profile;
    GUID profileId{};
    RETURN_IF_FAILED(profile.OpenDefault());
    RETURN_IF_FAILED(profile.GetId(profileId));
    RETURN_IF_FAILED(Registry::SetGuidValue(key, kProfileIdValue, profileId));

    CRegistryKey store;
    return Registry::EnsureSubKey(key, kStoreKey, store);
}

} // namespace OrvaneSettings
