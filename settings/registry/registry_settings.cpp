#include "settings/registry/registry_settings.h"

#include "foundation/guid_text.h"

namespace OrvaneSettings {

Result ARegistrySettings::GetNextModified(ClientKind target, SettingClass settingClass, SettingId& id)
{
    id = kNoSetting;
    return m_io ? m_io->GetNextModified(target, settingClass, id) : Report("GetNextModified", Result::CannotWrite);
}

Result ARegistrySettings::IgnoreModification(SettingId id)
{
    return m_io ? m_io->IgnoreModification(id) : Report("IgnoreModification", Result::CannotWrite);
}

Result ARegistrySettings::WriteValue(SettingId id, ValueType type, const SettingValue& value)
{
    return m_io ? m_io->WriteValue(id, type, value) : Report("WriteSetting", Result::CannotWrite);
}

Result ARegistrySettings::ReadValue(SettingId id, ValueType type, ValueBuffer& buffer)
{
    return m_io ? m_io->ReadValue(id, type, buffer) : Report("ReadSetting", Result::CannotWrite);
}

Result AStoreSettings::GetSettingsList(std::span<SettingId> ids, std::size_t& count) const
{
    count = 0;
    for (const SettingDescriptor& row : kCatalogue) {
        if (row.source != m_source || !row.IsPresent())
            continue;
        if (count < ids.size())
            ids[count] = row.id;
        ++count;
    }
    return count > ids.size() ? Report("GetSettingsList", Result::OutOfBounds) : Result::Ok;
}

Result AStoreSettings::GetSetting(std::size_t index, SettingId& id) const
{
    std::array<SettingId, kSettingCount> ids{};
    std::size_t count = 0;
    RETURN_IF_FAILED(GetSettingsList(ids, count));
    if (index >= count)
        return Report("GetSetting", Result::NotFound);
    id = ids[index];
    return Result::Ok;
}

Result AStoreSettings::IsSettingPresent(SettingId id, bool& present) const
{
    SettingSource source{};
    RETURN_IF_FAILED(CSettingsBank::ReadSettingSource(id, source));
    present = source == m_source;
    return Result::Ok;
}

Result AStoreSettings::GetId(GUID& id) const
{
    id = m_id;
    return Result::Ok;
}

Result AStoreSettings::OpenStore(std::u16string_view parentPath, const GUID& id)
{
    RETURN_IF_FAILED(
        OpenSettingsKey(CRegistryName(u"%ls\\%ls", parentPath, Common::GUID::GuidToString(id).data()), m_key));
    RETURN_IF_FAILED(Registry::OpenSubKey(m_key, kStoreKey, m_storeKey));
    m_id = id;
    m_io = std::make_unique<COrvaneSettingsIOBaseRegistry>(m_storeKey);
    return Result::Ok;
}

void AStoreSettings::CloseStore()
{
    m_io.reset();
    m_storeKey.Close();
    m_key.Close();
}

} // namespace OrvaneSettings
