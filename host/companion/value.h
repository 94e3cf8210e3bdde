// A setting's value of any type, as the user writes it and as the report shows it.
#pragma once

#include "host/problem.h"
#include "settings/settings_base.h"

#include <variant>

namespace OrvaneHost {

using OrvaneSettings::SettingDescriptor;
using OrvaneSettings::SettingId;

using Value = std::variant<bool, std::int32_t, float, std::vector<float>, std::vector<OrvaneSettings::FloatPair>,
                           std::u16string, std::vector<std::byte>>;

struct Assignment {
    SettingId id;
    Value value;
};

/// A finite decimal number, or a whole one in hexadecimal after "0x", and nothing else.
std::optional<double> ParseNumber(std::string_view text);
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lowest, std::int64_t highest);

/// By its name in the catalogue, with or without the prefix.
Outcome FindSetting(std::string_view name, SettingId& id);

/// "NAME=VALUE". The catalogue's bounds are advice to a companion, so a value need only fit its type.
Outcome ParseAssignment(std::string_view text, Assignment& assignment);

Value ToValue(OrvaneSettings::ValueType type, const OrvaneSettings::SettingValue& value);
Result Read(OrvaneSettings::AOrvaneSettingsBase& settings, SettingId id, Value& value);
Result Write(OrvaneSettings::AOrvaneSettingsBase& settings, const Assignment& assignment);

/// A float has the fewest digits that tell it from all others, and is null when it is not finite.
std::string ToJson(const Value& value);

} // namespace OrvaneHost
