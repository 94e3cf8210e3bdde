// The settings in one registry key. A bank behind it supplies those that the key lacks, and for a stream's key keeps
// the copy of the modification sets. Scalars, and arrays that keep their size, are read and written without the heap.
#pragma once

#include "settings/registry/registry_sync.h"
#include "settings/settings_bank.h"
#include "settings/settings_base.h"

namespace OrvaneSettings {

class COrvaneSettingsIOBaseRegistry final : public AOrvaneSettingsBase {
public:
    /// Only the key of a stream has modification sets.
    enum class Sync { Disabled, Enabled };

    /// `key` must outlive the object.
    explicit COrvaneSettingsIOBaseRegistry(const CRegistryKey& key, Sync sync = Sync::Disabled);

    Result GetNextModified(ClientKind target, SettingClass settingClass, SettingId& id) override;
    Result IgnoreModification(SettingId id) override { return SetModified(id, false); }
    Result WriteValue(SettingId id, ValueType type, const SettingValue& value) override;
    Result ReadValue(SettingId id, ValueType type, ValueBuffer& buffer) override;

    Result SetModified(SettingId id, bool modified);
    void ClearModifiedSettingsBitsets();

    /// Copies the profile settings to another key. Those that fail are logged and skipped.
    Result SaveParametersToKey(const CRegistryKey& destination);

    /// Likewise copies the control settings of one source from a store, as far as `mask` holds them.
    Result LoadParametersFromKey(const CRegistryKey& store, SettingSource source, const SettingSet& mask);

    /// Makes what the key lacks read as its default again, after the key has been emptied.
    void ForgetWrittenValues() { m_bank = CSettingsBank(); }

    Result StartRegistrySync() { return m_sync.Start(); }
    void StopRegistrySync() { m_sync.Stop(); }

private:
    const char* ClassName() const override { return "COrvaneSettingsIOBaseRegistry"; }

    Result Fetch(const SettingDescriptor& row, ValueBuffer& buffer);
    Result Mark(const SettingDescriptor& row, bool modified, SetUpdate& update);
    Result MarkInSet(ClientKind client, const SettingSet& ids, bool modified, SetUpdate& update);

    const CRegistryKey& m_key;
    CSettingsBank m_bank;
    bool m_isSyncEnabled;
    bool m_isLoading = false; ///< writes are then marked all together, at the end
    CRegistrySync m_sync;
};

} // namespace OrvaneSettings
