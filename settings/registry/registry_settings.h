// What streams, profiles and devices have in common: their settings are those of one registry key.
#pragma once

#include "settings/registry/settings_io.h"

#include <memory>

namespace OrvaneSettings {

/// Passes reads and writes on to the key's IO object. While there is none they give `Result::CannotWrite`.
class ARegistrySettings : public AOrvaneSettingsBase {
public:
    Result GetNextModified(ClientKind target, SettingClass settingClass, SettingId& id) override;
    Result IgnoreModification(SettingId id) override;
    Result WriteValue(SettingId id, ValueType type, const SettingValue& value) override;
    Result ReadValue(SettingId id, ValueType type, ValueBuffer& buffer) override;

protected:
    std::unique_ptr<COrvaneSettingsIOBaseRegistry> m_io;
};

/// A profile or a device: a key named by a GUID, whose sub-key "Store" holds the settings of one source.
class AStoreSettings : public ARegistrySettings {
public:
    /// `count` becomes the number of ids, also when too little room gives `Result::OutOfBounds`.
    Result GetSettingsList(std::span<SettingId> ids, std::size_t& count) const override;
    Result GetSetting(std::size_t index, SettingId& id) const override;
    Result IsSettingPresent(SettingId id, bool& present) const override;

    Result GetId(GUID& id) const;

protected:
    explicit AStoreSettings(SettingSource source) : m_source(source) {}

    /// Opens the key named by `id` in a key under the root, and its store. May throw `std::bad_alloc`.
    Result OpenStore(std::u16string_view parentPath, const GUID& id);
    void CloseStore();

    CRegistryKey m_key;
    CRegistryKey m_storeKey;
    GUID m_id{};

private:
    SettingSource m_source;
};

} // namespace OrvaneSettings
