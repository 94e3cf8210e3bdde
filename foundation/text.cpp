/*
 * Transcodes by taking one code point at a time off the front of the input and appending its
 * encoding to the result. TakeCodePoint shortens its view by at least one unit even when the input
 * is malformed, which is what ends the loop in Transcode. It returns a valid code point or U+FFFD,
 * so EncodedCodePointT needs no checks for what it gets from there.
 */
#include "foundation/text.h"

#include <bit>

namespace Common {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kFirstPaired = 0x10000;

// The smallest code point that needs a UTF-8 sequence of the indexed length.
constexpr std::array<char32_t, 5> kUtf8Minimum = {0, 0, 0x80, 0x800, kFirstPaired};

bool IsSurrogate(char32_t unit)
{
    return (unit & ~0x7FFu) == kHighSurrogate;
}

template <class To, class From>
std::basic_string<To> Transcode(std::basic_string_view<From> text)
{
    std::basic_string<To> converted;
    converted.reserve(text.size());
    while (!text.empty())
        converted += EncodedCodePointT<To>(TakeCodePoint(text)).View();
    return converted;
}

} // namespace

std::string WideToUtf8(std::u16string_view text)
{
    return Transcode<char>(text);
}

std::u16string Utf8ToWide(std::string_view text)
{
    return Transcode<char16_t>(text);
}

char32_t TakeCodePoint(std::string_view& text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
    // The leading ones give the length of the sequence: none for ASCII, two to four for a lead
    // byte. A single one marks a stray continuation byte.
    const int length = std::countl_one(lead);
    if (length == 0)
        return lead;
    if (length == 1 || length > 4)
        return kReplacement;

    char32_t codePoint = lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        // The byte that breaks a sequence is not consumed, as it may start the next one: E2 41
        // gives U+FFFD and then A.
        if (text.empty() || (text.front() & 0xC0) != 0x80)
            return kReplacement;
        codePoint = codePoint << 6 | (text.front() & 0x3F);
        text.remove_prefix(1);
    }
    // The minimum rules out overlong forms: C0 80 decodes to 0, which is below the 0x80 that two
    // bytes are for.
    const bool valid = codePoint >= kUtf8Minimum[length] && codePoint <= 0x10FFFF && !IsSurrogate(codePoint);
    return valid ? codePoint : kReplacement;
}

char32_t TakeCodePoint(std::u16string_view& text)
{
    const char32_t first = text.front();
    text.remove_prefix(1);
    if (!IsSurrogate(first))
        return first;
    if (first >= kLowSurrogate || text.empty() || (text.front() & ~0x3FFu) != kLowSurrogate)
        return kReplacement;

    const char32_t second = text.front();
    text.remove_prefix(1);
    return kFirstPaired + ((first - kHighSurrogate) << 10 | (second - kLowSurrogate));
}

template <class Char>
EncodedCodePointT<Char>::EncodedCodePointT(char32_t codePoint)
{
    const auto append = [this](char32_t unit) { m_units[m_length++] = static_cast<Char>(unit); };

    if (codePoint < (sizeof(Char) == 1 ? kUtf8Minimum[2] : kFirstPaired)) {
        append(codePoint);
    } else if (sizeof(Char) == 2) {
        // 0x1F600 becomes 0xD83D 0xDE00. The low half needs no subtraction, since the lowest ten
        // bits of 0x10000 are 0.
        append(kHighSurrogate + ((codePoint - kFirstPaired) >> 10));
        append(kLowSurrogate + (codePoint & 0x3FF));
    } else {
        int trailing = 1 + (codePoint >= kUtf8Minimum[3]) + (codePoint >= kUtf8Minimum[4]);
        // The cast to Char keeps the low byte, so the shifted 0xFF80 leaves the marker 0xC0, 0xE0
        // or 0xF0. U+20AC has two trailing bytes and becomes E2 82 AC.
        append(0xFF80u >> trailing | codePoint >> 6 * trailing);
        while (trailing-- > 0)
            append(0x80 | (codePoint >> 6 * trailing & 0x3F));
    }
}

template class EncodedCodePointT<char>;
template class EncodedCodePointT<char16_t>;

} // namespace Common
