/*
 * Checks the printf-style formatter for wide text, then the conversions between UTF-8 and UTF-16.
 * Most cases go through one helper that formats into a fixed buffer and converts the result.
 */
#include "foundation/format.h"
#include "foundation/text.h"

#include <gtest/gtest.h>

namespace Common {
namespace {

template <class... Args>
std::string Formatted(std::u16string_view format, const Args&... args)
{
    // Left uninitialised, so the conversion below relies on FormatWide writing a terminator.
    std::array<char16_t, 128> buffer;
    FormatWide(buffer, format, args...);
    return WideToUtf8(buffer.data());
}

TEST(Format, FollowsTheWindowsDialect)
{
    EXPECT_EQ(Formatted(u"%s|%S|%ls|%-4s|%.*S|100%%", u"wide", "narrow", std::u16string(u"é"), u"a", 2, "abc"),
              "wide|narrow|é|a   |ab|100%");
    EXPECT_EQ(Formatted(u"%d %u %ld %lld %llu", -5, -1, 0xFFFFFFFFu, INT64_MIN, UINT64_MAX),
              "-5 4294967295 -1 -9223372036854775808 18446744073709551615");
    EXPECT_EQ(Formatted(u"%08lX-%04hX-%02hX %x %04d", 0xABCu, std::int16_t{-1}, std::uint8_t{5}, 255, -7),
              "00000ABC-FFFF-05 ff -007");
    EXPECT_EQ(Formatted(u"%f %.2Lf %c%C", 0.5f, -1.005e3, u'é', 'x'), "0.500000 -1005.00 éx");
    // A bare %l still prints its argument, 9, and leaves 5 for the %d.
    EXPECT_EQ(Formatted(u"Id: %l not in [0,%d]", 9, 5), "Id: 9 not in [0,5]");
}

TEST(Format, SurvivesArgumentsThatDoNotFit)
{
    // The argument's own type wins over the letter, a missing argument prints nothing, and a lone
    // % at the end is dropped.
    EXPECT_EQ(Formatted(u"%s %d %s [%s] %", 42, u"text", static_cast<const char*>(nullptr)), "42 text (null) [] ");
}

TEST(Format, CutsAndTerminates)
{
    std::array<char16_t, 4> buffer;
    // Four units hold three characters and the terminator.
    EXPECT_EQ(FormatWide(buffer, u"%s", u"0123456789"), -1);
    EXPECT_EQ(std::u16string_view(buffer.data()), u"012");
    EXPECT_EQ(FormatWide(buffer, u"abcd"), -1);
    EXPECT_EQ(FormatWide(buffer, u"abc"), 3);
}

TEST(Text, ConvertsEveryLengthOfSequenceAndReplacesMalformedOnes)
{
    EXPECT_EQ(WideToUtf8(u"aé€𝄞"), "aé€𝄞");
    EXPECT_EQ(Utf8ToWide("aé€𝄞"), u"aé€𝄞");
    // Each malformed run becomes one U+FFFD: a stray continuation byte, an overlong form, an
    // encoded surrogate and a truncated end.
    EXPECT_EQ(Utf8ToWide("\x80|\xC0\xAF|\xED\xA0\x80|\xE2\x82"), u"\uFFFD|\uFFFD|\uFFFD|\uFFFD");
    EXPECT_EQ(WideToUtf8(std::u16string{0xD800, u'a', 0xDC00}), "\uFFFDa\uFFFD");
}

} // namespace
} // namespace Common
