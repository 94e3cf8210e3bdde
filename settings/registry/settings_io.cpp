#include "settings/registry/settings_io.h"

#include "foundation/log.h"
#include "settings/registry/stored_value.h"

namespace OrvaneSettings {
namespace {

/// How the log lines of a copy begin.
struct CopyPrefixes {
    const char* booleanRead;
    const char* booleanWrite;
    const char* other;
};

constexpr const char* kSavePrefix = "OrvaneSettings::COrvaneSettingsIOBaseRegistry::SaveParametersToKey: ";
constexpr const char* kLoadPrefix = "OrvaneSettings::COrvaneSettingsIOBaseRegistry::LoadParametersFromKey: ";
constexpr CopyPrefixes kSavePrefixes{kSavePrefix, kSavePrefix,
                                     "OrvaneSettings::COrvaneSettingsIOBaseRegistry::SaveParametersToKey:  "};
constexpr CopyPrefixes kLoadPrefixes{"", kLoadPrefix, kLoadPrefix};

template <class T>
void LogFailedWrite(const CopyPrefixes& prefixes, SettingId id, const T& value, Result result)
{
    if constexpr (std::same_as<T, bool>)
        Log(LogLevel::Trace, u"%SError on WriteSetting setting: %i Value: %i error: %i", prefixes.booleanWrite, id,
            value, result);
    else if constexpr (std::same_as<T, std::int32_t>)
        Log(LogLevel::Trace, u"%SError on WriteSetting setting: %i Value: %li error: %i", prefixes.other, id, value,
            result);
    else if constexpr (std::same_as<T, float>)
        Log(LogLevel::Trace, u"%SError on WriteSetting setting: %i Value: %f error: %i", prefixes.other, id, value,
            result);
    else if constexpr (std::same_as<T, std::u16string>)
        Log(LogLevel::Trace, u"%SError on WriteSetting setting: %i Value: %s error: %i", prefixes.other, id, value,
            result);
    else
        Log(LogLevel::Trace, u"%SError on WriteSetting setting: %i error: %i", prefixes.other, id, result);
}

template <class T>
bool CopyAs(AOrvaneSettingsBase& from, AOrvaneSettingsBase& to, SettingId id, const CopyPrefixes& prefixes)
{
    T value{};
    if (const Result result = from.ReadSetting(id, value); Failed(result)) {
        Log(LogLevel::Trace, u"%SError on ReadSetting setting: %i error: %i",
            std::same_as<T, bool> ? prefixes.booleanRead : prefixes.other, id, result);
        return false;
    }
    const Result result = to.WriteSetting(id, value);
    if (Failed(result))
        LogFailedWrite(prefixes, id, value, result);
    return !Failed(result);
}

auto CopierOf(ValueType type)
{
    switch (type) {
    case ValueType::Boolean:
        return CopyAs<bool>;
    case ValueType::Integer:
        return CopyAs<std::int32_t>;
    case ValueType::Float:
        return CopyAs<float>;
    case ValueType::FloatArray:
        return CopyAs<std::vector<float>>;
    case ValueType::String:
        return CopyAs<std::u16string>;
    default: // the catalogue sees to it that no store supplies the other two
        return CopyAs<std::vector<std::byte>>;
    }
}

/// Gives the settings that were copied.
SettingSet CopySettings(AOrvaneSettingsBase& from, AOrvaneSettingsBase& to, SettingSource source,
                        const SettingSet& mask, const CopyPrefixes& prefixes)
{
    SettingSet copied;
    for (const SettingDescriptor& row : kCatalogue) {
        if (row.IsPresent() && row.settingClass == SettingClass::Control && row.source == source && mask[row.id])
            copied[row.id] = CopierOf(row.type)(from, to, row.id, prefixes);
    }
    return copied;
}

bool HasStoredSet(ClientKind target, SettingClass settingClass)
{
    return settingClass == SettingClass::Control && !ModifiedSetName(target).empty();
}

} // namespace

COrvaneSettingsIOBaseRegistry::COrvaneSettingsIOBaseRegistry(const CRegistryKey& key, Sync sync)
    : m_key(key), m_isSyncEnabled(sync == Sync::Enabled), m_sync(key)
{}

Result COrvaneSettingsIOBaseRegistry::GetNextModified(ClientKind target, SettingClass settingClass, SettingId& id)
{
    if (HasStoredSet(target, settingClass)) {
        if (const std::optional<SettingSet> set = m_sync.Collect(target)) {
            Ignore(m_bank.SetModified(target, *set));
            // The bank drops the bits that no client of this kind takes; the registry must lose them too, or a
            // writer waiting for them to clear would wait for ever.
            SetUpdate update;
            if ((*set & ~ControlSettingsOf(target)).any())
                Ignore(MarkInSet(target, {}, false, update));
        }
    }
    id = m_isSyncEnabled ? m_bank.GetFirstModified(target, settingClass) : kNoSetting;
    return Result::Ok;
}

Result COrvaneSettingsIOBaseRegistry::WriteValue(SettingId id, ValueType type, const SettingValue& value)
{
    RETURN_IF_FAILED(CSettingsBank::CheckAccess(id, type));
    RETURN_IF_FAILED(WriteStoredValue(m_key, Describe(id), value));
    if (!m_isLoading)
        Ignore(SetModified(id, true));
    return m_bank.RWOperation(id, type, value);
}

Result COrvaneSettingsIOBaseRegistry::ReadValue(SettingId id, ValueType type, ValueBuffer& buffer)
{
    RETURN_IF_FAILED(CSettingsBank::CheckAccess(id, type));
    const SettingDescriptor& row = Describe(id);
    RETURN_IF_FAILED(Fetch(row, buffer));

    SetUpdate update;
    RETURN_IF_FAILED(Mark(row, false, update));
    if (!update.hasChanged)
        return Result::Ok;

    // The bit just cleared may have announced a value that was written after ours was read.
    const Result result = Fetch(row, buffer);
    if (Failed(result))
        Ignore(SetModified(id, true));
    return result;
}

Result COrvaneSettingsIOBaseRegistry::SetModified(SettingId id, bool modified)
{
    if (!m_isSyncEnabled)
        return Result::Ok;
    SettingState state{};
    RETURN_IF_FAILED(CSettingsBank::ReadSettingState(id, state));
    SetUpdate update;
    return Mark(Describe(id), modified && state == SettingState::Present, update);
}

void COrvaneSettingsIOBaseRegistry::ClearModifiedSettingsBitsets()
{
    for (const ClientKind client : {ClientKind::Render, ClientKind::Capture, ClientKind::Communication})
        Ignore(SetModifiedSettingsBitset(m_key, ModifiedSetName(client), {}));
}

Result COrvaneSettingsIOBaseRegistry::SaveParametersToKey(const CRegistryKey& destination)
{
    return CatchOutOfMemory("OrvaneSettings::COrvaneSettingsIOBaseRegistry::SaveParametersToKey", [&] {
        COrvaneSettingsIOBaseRegistry to(destination);
        CopySettings(*this, to, SettingSource::Profile, SettingSet().set(), kSavePrefixes);
    });
}

Result COrvaneSettingsIOBaseRegistry::LoadParametersFromKey(const CRegistryKey& store, SettingSource source,
                                                            const SettingSet& mask)
{
    SettingSet loaded;
    RETURN_IF_FAILED(CatchOutOfMemory("OrvaneSettings::COrvaneSettingsIOBaseRegistry::LoadParametersFromKey", [&] {
        COrvaneSettingsIOBaseRegistry from(store);
        m_isLoading = true;
        loaded = CopySettings(from, *this, source, mask, kLoadPrefixes);
        m_isLoading = false;
    }));

    // One update of each set, instead of one per setting that would race the stream as it clears their bits.
    for (const ClientKind client : kSyncedClients) {
        SetUpdate update;
        if (const SettingSet ids = loaded & ControlSettingsOf(client); m_isSyncEnabled && ids.any())
            Ignore(MarkInSet(client, ids, true, update));
    }
    return Result::Ok;
}

Result COrvaneSettingsIOBaseRegistry::Fetch(const SettingDescriptor& row, ValueBuffer& buffer)
{
    bool missing = false;
    RETURN_IF_FAILED(ReadStoredValue(m_key, row, buffer, missing));
    if (missing)
        RETURN_IF_FAILED(m_bank.RWOperation(row.id, row.type, buffer));
    ReplaceNonFinite(row, buffer);
    return Result::Ok;
}

Result COrvaneSettingsIOBaseRegistry::Mark(const SettingDescriptor& row, bool modified, SetUpdate& update)
{
    if (!m_isSyncEnabled)
        return Result::Ok;
    const SettingSet bit = SettingSet().set(row.id);
    if (row.id == kOvSet_SourceAudioMask && modified)
        return UpdateModifiedSettingsBitset(m_key, kMonitorSetName, bit, true, update);
    if (!HasStoredSet(row.target, row.settingClass))
        return Result::Ok;

    // Even when the stored set is beyond reading: a client that could not clear a bit would be offered it for ever.
    m_bank.SetSettingModified(row.id, modified);
    return MarkInSet(row.target, bit, modified, update);
}

Result COrvaneSettingsIOBaseRegistry::MarkInSet(ClientKind client, const SettingSet& ids, bool modified,
                                                SetUpdate& update)
{
    const Result result =
        UpdateModifiedSettingsBitset(m_key, ModifiedSetName(client), ids, modified, update, ControlSettingsOf(client));
    m_sync.NoteOwnerAccess(client);
    if (update.set)
        Ignore(m_bank.SetModified(client, *update.set));
    return result;
}

} // namespace OrvaneSettings
