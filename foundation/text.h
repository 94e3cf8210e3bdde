// Conversion between the component's UTF-16 text and UTF-8. Malformed input becomes U+FFFD.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Common {

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);

/// Removes the first code point from text that is not empty, and gives it.
char32_t TakeCodePoint(std::string_view& text);
char32_t TakeCodePoint(std::u16string_view& text);

/// One code point as UTF-8 (`char`) or UTF-16 (`char16_t`), for callers that must not allocate.
template <class Char>
class EncodedCodePointT {
public:
    explicit EncodedCodePointT(char32_t codePoint);
    std::basic_string_view<Char> View() const { return {m_units.data(), m_length}; }

private:
    std::array<Char, 4> m_units{};
    std::size_t m_length = 0;
};

} // namespace Common
