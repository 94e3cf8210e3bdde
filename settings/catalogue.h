// The catalogue: the id, name, type, default and bounds of every setting, as one constant table.
#pragma once

#include "settings/setting_types.h"

#include <bitset>
#include <string_view>

namespace OrvaneSettings {

enum SettingId : std::int32_t {
#define SETTING(name, ...) name,
#include "settings/catalogue_rows.inc"
#undef SETTING
    kNoSetting ///< ends a list of ids, and answers a search that finds nothing
};

inline constexpr std::size_t kSettingCount = kNoSetting;

/// One bit per setting id.
using SettingSet = std::bitset<kSettingCount>;

struct SettingDescriptor {
    ClientKind target;
    SettingClass settingClass;
    SettingSource source;
    ValueType type;
    SettingValue defaultValue;
    SettingValue minimum; ///< of a scalar
    SettingValue maximum; ///< of a scalar
    const char16_t* name; ///< also of its registry value, and of its element in a file
    SettingState state;
    SettingId id;

    constexpr bool IsPresent() const { return state == SettingState::Present; }
};

/// The descriptors, by id.
extern const std::array<SettingDescriptor, kSettingCount> kCatalogue;

constexpr bool IsSettingId(SettingId id)
{
    return id >= 0 && id < kNoSetting;
}

/// The id `offset` rows after `id`, for settings that come in runs such as the bands of an equaliser.
constexpr SettingId OffsetSetting(SettingId id, std::integral auto offset)
{
    return static_cast<SettingId>(id + static_cast<std::int32_t>(offset));
}

/// The descriptor of an id that is known to be in the catalogue.
inline const SettingDescriptor& Describe(SettingId id)
{
    return kCatalogue[static_cast<std::size_t>(id)];
}

/// What each setting does, in one line with its unit, for the settings reference; empty for one absent from this build.
extern const std::array<std::string_view, kSettingCount> kDescriptions;

/// The present control settings that address a kind of client.
const SettingSet& ControlSettingsOf(ClientKind target);

} // namespace OrvaneSettings
