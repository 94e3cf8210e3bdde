// The bitsets in a stream's key through which a writer says which settings it changed. Each set is two values:
// "<name>" for settings 0 to 319, and "<name>Extended" for the rest.
#pragma once

#include "settings/catalogue.h"
#include "settings/registry/key_layout.h"

#include <optional>

namespace OrvaneSettings {

/// The clients whose control settings have a set in the registry.
inline constexpr std::array kSyncedClients{ClientKind::Capture, ClientKind::Render, ClientKind::Communication};

/// The set of the one reported setting that is announced, `kOvSet_SourceAudioMask`.
inline constexpr std::u16string_view kMonitorSetName = u"ModifiedMonitor";

/// Empty for a client that has no set.
std::u16string_view ModifiedSetName(ClientKind client);

Result GetModifiedSettingsBitset(const CRegistryKey& key, std::u16string_view name, SettingSet& set);
Result SetModifiedSettingsBitset(const CRegistryKey& key, std::u16string_view name, const SettingSet& set);

struct SetUpdate {
    std::optional<SettingSet> set; ///< as it should now be stored; nothing when it could not be read
    bool hasChanged = false;
};

/// Sets or clears `bits` in a stored set, and leaves those of other writers alone, but for any outside `kept`, which
/// it clears. A missing set starts empty. `hasChanged` tells of `bits` alone.
Result UpdateModifiedSettingsBitset(const CRegistryKey& key, std::u16string_view name, const SettingSet& bits,
                                    bool modified, SetUpdate& update, const SettingSet& kept = SettingSet().set());

} // namespace OrvaneSettings
