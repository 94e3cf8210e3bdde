// Equaliser presets: named sets of the graphic equaliser's ten gains, one key each under "EqPresets".
#pragma once

#include "settings/catalogue.h"
#include "settings/registry/key_layout.h"

namespace OrvaneSettings {

class CEqPreset {
public:
    static constexpr SettingId kFirstBand = kOvSet_EQ31HzGainDB;
    using Gains = std::array<float, kOvSet_EQ16kHzGainDB - kFirstBand + 1>;

    /// All the presets that can be read, in the registry's order. May throw `std::bad_alloc`.
    static Result LoadAll(std::vector<CEqPreset>& presets);

    /// The gains in a preset's or a profile's key; one that is missing is at its default. After a failure, which is
    /// the result, so is the gain that failed.
    static Result ReadGains(const CRegistryKey& key, Gains& gainsDb);

    const std::u16string& Name() const { return m_name; }
    const Gains& GainsDb() const { return m_gainsDb; }
    bool Matches(const Gains& gainsDb) const;

private:
    std::u16string m_name;
    Gains m_gainsDb{};
};

} // namespace OrvaneSettings
