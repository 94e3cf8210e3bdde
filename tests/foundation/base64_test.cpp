/*
 * Checks base64 coding against known pairs, stray characters, exhausted memory and a bad length.
 * The helpers turn literals into byte vectors, so both directions are compared as whole values.
 */
#include "foundation/base64.h"
#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

namespace {

using namespace std::string_view_literals;
using Common::base64_decode;
using Common::base64_encode;

std::vector<std::byte> Bytes(std::string_view text)
{
    const auto bytes = std::as_bytes(std::span(text));
    return {bytes.begin(), bytes.end()};
}

std::vector<std::byte> Decoded(std::u16string_view text)
{
    // Starting from other content shows that a decode replaces the output and does not append to
    // it.
    std::vector<std::byte> bytes = Bytes("stale");
    EXPECT_OK(base64_decode(text, bytes));
    return bytes;
}

TEST(Base64, AgreesWithThePublishedVectorsBothWays)
{
    const std::pair<std::string_view, std::u16string_view> cases[] = {
        {"", u""},
        {"f", u"Zg=="},
        {"fo", u"Zm8="},
        {"foo", u"Zm9v"},
        {"foob", u"Zm9vYg=="},
        {"fooba", u"Zm9vYmE="},
        {"foobar", u"Zm9vYmFy"},
        {"\xFB\xFF\xBF\0"sv, u"+/+/AA=="},
    };
    for (const auto& [plain, encoded] : cases) {
        std::u16string text = u"stale";
        EXPECT_OK(base64_encode(Bytes(plain), text));
        EXPECT_TRUE(text == encoded) << plain;
        EXPECT_EQ(Decoded(encoded), Bytes(plain));
    }
}

TEST(Base64, StrayCharactersCountAsZeroBits)
{
    EXPECT_EQ(Decoded(u"Z*9v"), Decoded(u"ZA9v"));
    EXPECT_EQ(Decoded(u"Z\u016D9v"), Decoded(u"ZA9v")); // its low byte is that of 'm'
    // Leading padding counts as four zero digits and yields three zero bytes. Only the final group
    // is shortened by its padding, so "====" alone gives 3 - 2 = 1 byte.
    EXPECT_EQ(Decoded(u"====Zg=="), Bytes("\0\0\0f"sv));
    EXPECT_EQ(Decoded(u"===="), Bytes("\0"sv));
}

TEST(Base64, AFailureLeavesTheOutputAlone)
{
    std::vector<std::byte> bytes = Bytes("what was there before");
    std::u16string text = u"Zm9v";
    {
        // A limit of 0 makes the first allocation fail. The scope ends before the checks below,
        // which allocate themselves.
        const Testing::CHeapProbe heap(0);
        EXPECT_EQ(base64_encode(bytes, text), Result::OutOfMemory);
    }
    {
        const Testing::CHeapProbe heap(0);
        EXPECT_EQ(base64_decode(text, bytes), Result::OutOfMemory);
    }
    Testing::CLogCapture log;
    // Stray characters are tolerated, so it is the length of five, not a multiple of four, that is
    // refused.
    EXPECT_TRUE(log.Reported(base64_decode(u"Zm9v\n", bytes), Result::InvalidParameter, "Common::base64_decode"));
    EXPECT_TRUE(text == u"Zm9v");
    EXPECT_EQ(bytes, Bytes("what was there before"));
}

} // namespace
