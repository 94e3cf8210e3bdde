/*
 * Maps device kinds to key names and back through one table, whose positions serve as the enum's
 * numbers.
 */
#include "settings/form_factor.h"

#include <algorithm>

namespace OrvaneSettings {
namespace {

// The order follows the enumerators: entry 3, "SPDIF", belongs to `FormFactor::Spdif`.
constexpr std::array<std::u16string_view, 11> kKeyNames{
    u"Headphones", u"Speakers",           u"InternalSpeakers", u"SPDIF",          u"LineOut",      u"Microphone",
    u"LineIn",     u"InternalMicrophone", u"Others",           u"HifiHeadphones", u"HifiSpeakers",
};

} // namespace

Result FormFactorToKeyName(FormFactor formFactor, std::u16string_view& name)
{
    // A negative number becomes a huge index in this conversion, so the one check below refuses
    // both ends.
    const auto index = static_cast<std::size_t>(formFactor);
    if (index >= kKeyNames.size())
        return ReportError("OrvaneSettings::CDeviceManagerRegistry::FormFactorToKeyName", Result::NotFound);
    name = kKeyNames[index];
    return Result::Ok;
}

Result KeyNameToFormFactor(std::u16string_view name, FormFactor& formFactor)
{
    for (std::size_t index = 0; index < kKeyNames.size(); ++index) {
        // The lengths must agree too, so "Line" does not match "LineIn".
        if (std::ranges::equal(name, kKeyNames[index], IsSameLetter)) {
            formFactor = static_cast<FormFactor>(index);
            return Result::Ok;
        }
    }
    return ReportError("OrvaneSettings::CDeviceManagerRegistry::KeyNameToFormFactor", Result::NotFound);
}

} // namespace OrvaneSettings
