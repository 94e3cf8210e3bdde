// A running stream as a companion application sees it: its key under "Streams".
#pragma once

#include "host/companion/value.h"
#include "settings/registry/settings_io.h"

namespace OrvaneHost {

class CStreamKey {
public:
    Result Open(const Platform::CRegistryKey& streams, std::u16string_view name);

    const std::u16string& Name() const { return m_name; }
    OrvaneSettings::ClientKind Kind() const { return m_kind; }

    bool Holds(SettingId id) const;

    /// Leaves the setting's modification for the stream to take.
    Result Read(SettingId id, Value& value) { return OrvaneHost::Read(m_io, id, value); }

    /// Writes the value, and keeps the news of it for `Announce`.
    Result Write(const Assignment& assignment);
    bool HasNews() const { return m_news.any(); }

    /// Marks what was written as modified, all at once.
    Result Announce();

    /// The modified settings that the stream has yet to take up; none while a batch of writes holds it back.
    OrvaneSettings::SettingSet DueSettings();

private:
    std::u16string m_name;
    Platform::CRegistryKey m_key;
    OrvaneSettings::COrvaneSettingsIOBaseRegistry m_io{m_key};
    OrvaneSettings::ClientKind m_kind{};
    OrvaneSettings::SettingSet m_news;
};

} // namespace OrvaneHost
