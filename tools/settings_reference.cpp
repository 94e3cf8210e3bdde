// Prints docs/settings.md, the settings reference, from the catalogue.
#include "host/companion/value.h"

#include <iostream>

namespace {

using namespace OrvaneSettings;
using OrvaneHost::Formatted;

constexpr std::string_view kIntroduction = R"(# Settings

<!-- Generated from settings/catalogue_rows.inc by scripts/generate-docs. Do not edit. -->

A setting's registry value and its element in a preset file are named `kOvSet_` and the name below. Its id is its bit
in a modification set. [The registry protocol](registry-protocol.md) tells how each type is stored, where the stores
are, and how a change is announced.

*For* is the kind of stream that a setting addresses; *overlay* settings are kept for the companion's own use. Bounds
are what a companion should offer: the component does not hold a stored value to them. Speaker positions are in degrees,
counter-clockwise from straight ahead.
)";

constexpr std::array kTypeNames{"boolean", "integer", "float", "float pairs", "floats", "text", "names", "bytes"};
constexpr std::array kSourceNames{"global", "profile", "application", "device"};
constexpr std::array kTargetNames{"playback", "communication", "capture", "output device", "overlay", "", "any"};

template <class Names, class Enumeration>
const char* NameOf(const Names& names, Enumeration value)
{
    return names.at(static_cast<std::size_t>(value));
}

std::string Show(const SettingDescriptor& row, const SettingValue& value)
{
    if (row.type == ValueType::PairArray)
        return Formatted("%u pairs", value.count);
    if (row.type == ValueType::Float)
        return Formatted("%g", value.As<float>() + 0.0F);
    return OrvaneHost::ToJson(OrvaneHost::ToValue(row.type, value));
}

std::u16string_view ShortName(const SettingDescriptor& row)
{
    const std::u16string_view name = row.name;
    return name.substr(name.find(u'_') + 1);
}

void PrintTable(SettingClass settingClass)
{
    const bool hasStore = settingClass == SettingClass::Control;
    std::cout << "\n| id | name | type | default | bounds | for |" << (hasStore ? " store |" : "") << " does |"
              << "\n|---:|---|---|---|---|---|" << (hasStore ? "---|" : "") << "---|\n";
    for (const SettingDescriptor& row : kCatalogue) {
        if (!row.IsPresent() || row.settingClass != settingClass)
            continue;
        const bool hasBounds = row.type == ValueType::Integer || row.type == ValueType::Float;
        std::cout << Formatted("| %d | `%s` | %s | %s | %s | %s |", row.id, ShortName(row),
                               NameOf(kTypeNames, row.type), Show(row, row.defaultValue),
                               hasBounds ? Show(row, row.minimum) + " to " + Show(row, row.maximum) : "",
                               NameOf(kTargetNames, row.target))
                  << (hasStore ? Formatted(" %s |", NameOf(kSourceNames, row.source)) : "")
                  << Formatted(" %s |\n", kDescriptions[static_cast<std::size_t>(row.id)]);
    }
}

} // namespace

int main()
{
    std::cout << kIntroduction << "\n## Controls\n\nThe companion writes these.\n";
    PrintTable(SettingClass::Control);

    std::cout << "\n## Reported values\n\nThese belong in a stream's key, where the component writes those that it "
                 "measures or knows. No store holds them.\n";
    PrintTable(SettingClass::Reported);

    std::cout << "\n## Reserved\n\nThese keep their ids and names, but do not exist in this build.\n\n";
    for (const SettingDescriptor& row : kCatalogue) {
        if (!row.IsPresent())
            std::cout << Formatted("- %d `%s`\n", row.id, ShortName(row));
    }
    return std::cout.flush() ? 0 : 1;
}
