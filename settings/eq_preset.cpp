/*
 * Reads equaliser presets from the registry and compares their gains with another set. LoadAll
 * collects them in a list of its own and replaces the caller's at the end, so a failure to open or
 * list the presets key leaves the caller's untouched.
 */
#include "settings/eq_preset.h"

#include "settings/registry/stored_value.h"

#include <algorithm>
#include <cmath>

namespace OrvaneSettings {

Result CEqPreset::LoadAll(std::vector<CEqPreset>& presets)
{
    CRegistryKey presetsKey;
    std::vector<std::u16string> names;
    RETURN_IF_FAILED(OpenSettingsKey(kEqPresetsKey, presetsKey));
    RETURN_IF_FAILED(Registry::GetSubKeysInfo(presetsKey, names));

    std::vector<CEqPreset> loaded;
    for (std::u16string& name : names) {
        CRegistryKey key;
        CEqPreset preset;
        // One unreadable gain is enough to drop the whole preset, although ReadGains has put a
        // default in its place.
        if (!IsKeyName(name) || Failed(Registry::OpenSubKey(presetsKey, name, key)) ||
            Failed(ReadGains(key, preset.m_gainsDb)))
            continue;
        preset.m_name = std::move(name);
        loaded.push_back(std::move(preset));
    }
    presets = std::move(loaded);
    return Result::Ok;
}

Result CEqPreset::ReadGains(const CRegistryKey& key, Gains& gainsDb)
{
    Result result = Result::Ok;
    for (std::size_t band = 0; band < gainsDb.size(); ++band) {
        const SettingDescriptor& row = Describe(OffsetSetting(kFirstBand, band));
        ValueBuffer buffer{.value = row.defaultValue};
        bool missing = false;
        const Result read = ReadStoredValue(key, row, buffer, missing);
        ReplaceNonFinite(row, buffer);
        gainsDb[band] = buffer.value.As<float>();
        // Keeps the first failure but goes on, so that every band has a gain when the result is
        // returned.
        if (!Failed(result))
            result = read;
    }
    return result;
}

bool CEqPreset::Matches(const Gains& gainsDb) const
{
    // The bound is per band and exclusive: 3.0 matches 3.004, but not 3.02, and one band that is
    // off makes the sets differ.
    constexpr float kToleranceDb = 0.01f;
    return std::ranges::equal(m_gainsDb, gainsDb,
                              [](float own, float other) { return std::abs(own - other) < kToleranceDb; });
}

} // namespace OrvaneSettings
