#include "foundation/guid_text.h"

#include <algorithm>

namespace Common::GUID {
namespace {

bool Take(std::u16string_view& text, char16_t expected)
{
    if (!text.starts_with(expected))
        return false;
    text.remove_prefix(1);
    return true;
}

int HexDigitValue(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    const int lowerCase = unit | 0x20;
    return lowerCase >= u'a' && lowerCase <= u'f' ? lowerCase - u'a' + 10 : -1;
}

// Takes white space and then at least one digit, but no more than the field holds.
template <class Field>
bool TakeField(std::u16string_view& text, Field& field)
{
    text.remove_prefix(std::min(text.find_first_not_of(u" \t\n\v\f\r"), text.size()));

    std::size_t digits = 0;
    for (; digits < std::min(2 * sizeof(Field), text.size()) && HexDigitValue(text[digits]) >= 0; ++digits)
        field = static_cast<Field>(field * 16 + HexDigitValue(text[digits]));
    text.remove_prefix(digits);
    return digits > 0;
}

} // namespace

GuidText GuidToString(const ::GUID& guid)
{
    const auto& bytes = guid.Data4;
    GuidText text;
    FormatWide(text, u"{%08lX-%04hX-%04hX-%02hX%02hX-%02hX%02hX%02hX%02hX%02hX%02hX}", guid.Data1, guid.Data2,
               guid.Data3, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    return text;
}

Result StringToGuid(std::u16string_view text, ::GUID& guid)
{
    Take(text, u'{');

    ::GUID parsed{};
    bool isValid = TakeField(text, parsed.Data1) && Take(text, u'-') && TakeField(text, parsed.Data2) &&
                   Take(text, u'-') && TakeField(text, parsed.Data3);
    for (std::size_t index = 0; isValid && index < std::size(parsed.Data4); ++index) {
        const bool followsHyphen = index == 0 || index == 2;
        isValid = (!followsHyphen || Take(text, u'-')) && TakeField(text, parsed.Data4[index]);
    }
    if (!isValid)
        return ReportError("Common::GUID::StringToGuid", Result::InvalidParameter, u"Guid string bad format");

    guid = parsed;
    return Result::Ok;
}

} // namespace Common::GUID
