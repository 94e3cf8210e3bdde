// The kinds of audio device that device settings are kept for.
#pragma once

#include "foundation/result.h"

namespace OrvaneSettings {

/// The numbers are stored in files and in endpoint properties, and so may also be any other.
enum class FormFactor : std::int32_t {
    Headphones = 0,
    Speakers = 1,
    InternalSpeakers = 2,
    Spdif = 3,
    LineOut = 4,
    Microphone = 5,
    LineIn = 6,
    InternalMicrophone = 7,
    Others = 8,
    HifiHeadphones = 9,
    HifiSpeakers = 10,
};

Result FormFactorToKeyName(FormFactor formFactor, std::u16string_view& name);
Result KeyNameToFormFactor(std::u16string_view name, FormFactor& formFactor);

/// For key names and hardware ids, whose letters are ASCII and whose case does not matter.
constexpr bool IsSameLetter(char16_t first, char16_t second)
{
    const auto upper = [](char16_t letter) { return letter >= u'a' && letter <= u'z' ? letter - u'a' + u'A' : letter; };
    return upper(first) == upper(second);
}

} // namespace OrvaneSettings
