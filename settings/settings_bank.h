// One value for every setting, in memory, and which of them count as modified. It has no lock: one thread at a time.
#pragma once

#include "foundation/result.h"
#include "settings/catalogue.h"

#include <map>
#include <vector>

namespace OrvaneSettings {

class CSettingsBank {
public:
    /// Holds the defaults, with every present setting modified.
    CSettingsBank();

    static Result ReadSettingState(SettingId id, SettingState& state);
    static Result ReadSettingClass(SettingId id, SettingClass& settingClass);
    static Result ReadSettingSource(SettingId id, SettingSource& source);
    static Result ReadSettingDevice(SettingId id, ClientKind& target);
    static Result ReadSettingType(SettingId id, ValueType& type);

    /// Refuses a setting that is unknown, absent or of another type.
    static Result CheckAccess(SettingId id, ValueType type);

    /// Writes a value. The setting becomes modified unless it is a scalar that held these bits already.
    /// A counted value that is no larger than an earlier one costs no heap call.
    Result RWOperation(SettingId id, ValueType type, const SettingValue& value);

    /// Reads a value. The setting is no longer modified, even if the read fails.
    Result RWOperation(SettingId id, ValueType type, ValueBuffer& buffer);

    /// The lowest modified id of that client and class, or `kNoSetting`.
    SettingId GetFirstModified(ClientKind target, SettingClass settingClass) const;

    void SetSettingModified(SettingId id, bool modified);

    /// Replaces the set of a client's control settings. Bits of any other setting are dropped: a client could
    /// never clear them, and would be offered them for ever.
    Result SetModified(ClientKind target, const SettingSet& modified);

private:
    SettingValue ValueOf(const SettingDescriptor& row) const;
    void StoreCounted(const SettingDescriptor& row, const SettingValue& value);

    std::array<std::uint32_t, kSettingCount> m_scalars{};
    std::map<SettingId, std::vector<std::byte>> m_counted;
    SettingSet m_modified; ///< the sets of all clients and classes in one, since a setting belongs to only one
};

} // namespace OrvaneSettings
