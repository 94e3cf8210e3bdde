// A profile: a named set of settings that applications share, with the values that it can be reset to.
#pragma once

#include "settings/eq_preset.h"
#include "settings/registry/registry_settings.h"

namespace OrvaneSettings {

class COrvaneSettingsProfileRegistry final : public AStoreSettings {
public:
    COrvaneSettingsProfileRegistry() : AStoreSettings(SettingSource::Profile) {}

    Result OpenDefault();
    Result Open(const GUID& id);
    Result Close();

    /// Makes a new profile with this one's settings, which are also those that it is reset to.
    Result Duplicate(GUID& newId);

    Result GetProfileGUID(GUID& id) const override { return GetId(id); }
    Result GetName(std::span<char16_t> name) const { return Registry::GetStringValue(m_key, kNameValue, name); }
    Result SetName(std::u16string_view name) { return Registry::SetStringValue(m_key, kNameValue, name); }
    Result CanBeDeleted(bool& can) const { return Registry::GetBoolValue(m_key, kCanBeDeletedValue, can); }
    Result CanBeModified(bool& can) const { return Registry::GetBoolValue(m_key, kCanBeModifiedValue, can); }
    Result CanBeReset(bool& can) const { return Registry::GetBoolValue(m_key, kCanBeResetValue, can); }

    Result Reset();

    /// Null for a profile that has none.
    AOrvaneSettingsBase* GetResetStore() { return m_resetIo.get(); }

    // The names of presets are good until the profile is closed or duplicated.
    std::size_t GetEqPresetCount() const { return m_presets.size(); }
    Result GetEqPresetName(std::size_t index, std::u16string_view& name) const;
    Result SetCurrentEqPreset(std::u16string_view name);

    /// The first preset that the profile's equaliser is set to, if any.
    std::optional<std::u16string_view> GetCurrentEqPreset() const;

    Result ExportSettings(const std::filesystem::path& path) const override { return Export(path, false); }

    /// Like `ExportSettings`, with the profile's GUID.
    Result ExportProfile(const std::filesystem::path& path) const { return Export(path, true); }

    /// Replaces both the settings and those to reset to.
    Result ImportSettings(const std::filesystem::path& path) override;

private:
    const char* ClassName() const override { return "COrvaneSettingsProfileRegistry"; }

    Result FillCopy(const CRegistryKey& copy) const;
    Result Export(const std::filesystem::path& path, bool withId) const;

    CRegistryKey m_resetStoreKey;
    std::unique_ptr<COrvaneSettingsIOBaseRegistry> m_resetIo;
    std::vector<CEqPreset> m_presets;
};

} // namespace OrvaneSettings
