// A client's way to the settings of its stream, which may have none.
//
// Reading a setting clears its modification, although others may still have to hear of it. So this class remembers
// what each scalar was when it was last read, and collects those that it finds changed.
#pragma once

#include "settings/stream_settings.h"

namespace OrvaneClients {

// Clients name hundreds of settings.
using namespace OrvaneSettings;

/// The ids from `first` to `last`, both included.
struct SettingRange {
    constexpr SettingRange(SettingId only) : first(only), last(only) {}
    constexpr SettingRange(SettingId firstId, SettingId lastId) : first(firstId), last(lastId) {}

    SettingId first;
    SettingId last;
};

bool IsInRanges(SettingId id, std::span<const SettingRange> ranges);

class CClientSettings {
public:
    /// May be null.
    void SetSource(COrvaneSettingsStreamRegistry* source) { m_source = source; }

    /// `value` is left alone on failure.
    template <ScalarValue T>
    Result Read(SettingId id, T& value)
    {
        const Result result = m_source ? m_source->ReadSetting(id, value) : Result::Unavailable;
        NoteReading(id, Failed(result) ? kUnreadable : SettingValue::Of(value).bits);
        return result;
    }

    /// Reads the settings that follow one another from `first`, up to the first failure.
    template <ScalarValue... T>
    Result ReadRun(SettingId first, T&... values)
    {
        Result result = Result::Ok;
        int offset = 0;
        static_cast<void>((... || Failed(result = Read(OffsetSetting(first, offset++), values))));
        return result;
    }

    /// Reads an array or a text, in any of the ways of `AOrvaneSettingsBase::ReadSetting`.
    template <class... Destination>
    Result ReadElements(SettingId id, Destination&... destination)
    {
        return m_source ? m_source->ReadSetting(id, destination...) : Result::Unavailable;
    }

    template <class Value>
    Result Write(SettingId id, const Value& value)
    {
        return m_source ? m_source->WriteSetting(id, value) : Result::Unavailable;
    }

    /// Takes over one scalar of another settings object.
    Result CopyFrom(AOrvaneSettingsBase& other, SettingId id);

    /// The lowest id that is marked as modified, or is among `shared` and was found changed; else `kNoSetting`.
    SettingId NextModified(ClientKind kind, const SettingSet& shared);

    /// Clears the setting's modification; its next reading counts as its first.
    void Consume(SettingId id);
    void ForgetReadings();

    void UpdateVisibility();
    Result SetDeviceId(const GUID& id);

private:
    /// Beyond the bits of any value.
    static constexpr std::uint64_t kUnreadable = std::uint64_t{1} << 32;

    void NoteReading(SettingId id, std::uint64_t reading);

    COrvaneSettingsStreamRegistry* m_source = nullptr;
    std::array<std::uint64_t, kSettingCount> m_readings{};
    SettingSet m_read;
    SettingSet m_changed;
};

} // namespace OrvaneClients
