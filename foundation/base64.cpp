/*
 * Converts bytes to base64 text and back, one group of three bytes or four characters at a time,
 * through the low 24 bits of an integer. The public functions turn a failed allocation into a
 * result, and assign the output only once Encode or Decode has built all of it.
 */
#include "foundation/base64.h"

#include <algorithm>

namespace Common {
namespace {

constexpr std::u16string_view kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char16_t kPadding = u'=';
constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kGroupCharacters = 4;

// Characters that are not digits, the padding sign among them, keep the value 0.
constexpr auto kDigitValues = [] {
    std::array<std::uint8_t, 128> values{};
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        values[kAlphabet[i]] = static_cast<std::uint8_t>(i);
    return values;
}();

std::u16string Encode(std::span<const std::byte> bytes)
{
    std::u16string text((bytes.size() + kGroupBytes - 1) / kGroupBytes * kGroupCharacters, kPadding);
    for (std::size_t in = 0, out = 0; in < bytes.size(); in += kGroupBytes, out += kGroupCharacters) {
        const std::size_t count = std::min(kGroupBytes, bytes.size() - in);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < count; ++i)
            group |= std::to_integer<std::uint32_t>(bytes[in + i]) << (16 - 8 * i);
        // A group of count bytes needs count + 1 digits, and the padding that text was filled with
        // remains after them. The single byte 0x4D gives the digits 19 and 16, hence TQ==.
        for (std::size_t i = 0; i <= count; ++i)
            text[out + i] = kAlphabet[(group >> (18 - 6 * i)) & 0x3F];
    }
    return text;
}

std::vector<std::byte> Decode(std::u16string_view text)
{
    if (text.empty())
        return {};
    // The length is a multiple of 4 and not 0 here, so the last two characters exist. TQ== yields
    // 1 * 3 - 2 = 1 byte.
    const auto padding = static_cast<std::size_t>(std::count(text.end() - 2, text.end(), kPadding));
    std::vector<std::byte> bytes(text.size() / kGroupCharacters * kGroupBytes - padding);
    for (std::size_t in = 0, out = 0; in < text.size(); in += kGroupCharacters, out += kGroupBytes) {
        std::uint32_t group = 0;
        for (const char16_t digit : text.substr(in, kGroupCharacters))
            group = group << 6 | (digit < kDigitValues.size() ? kDigitValues[digit] : 0);
        // The second condition drops the bytes that padding stands for.
        for (std::size_t i = 0; i < kGroupBytes && out + i < bytes.size(); ++i)
            bytes[out + i] = static_cast<std::byte>(group >> (16 - 8 * i));
    }
    return bytes;
}

} // namespace

Result base64_encode(std::span<const std::byte> bytes, std::u16string& text)
{
    return CatchOutOfMemory("Common::base64_encode", [&] { text = Encode(bytes); });
}

Result base64_decode(std::u16string_view text, std::vector<std::byte>& bytes)
{
    constexpr std::string_view kContext = "Common::base64_decode";
    if (text.size() % kGroupCharacters != 0)
        return ReportError(kContext, Result::InvalidParameter);
    return CatchOutOfMemory(kContext, [&] { bytes = Decode(text); });
}

} // namespace Common
