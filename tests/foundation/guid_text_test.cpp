/*
 * Checks the conversion of GUIDs to and from text, including loose input that is still accepted,
 * and the form of newly created GUIDs.
 */
#include "foundation/guid_text.h"

#include "tests/support/log_capture.h"

namespace {

using Common::GUID::GuidToString;
using Common::GUID::StringToGuid;

constexpr GUID kGuid = {0xBDF92412, 0x5835, 0x01E4, {0x8E, 0xD6, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x06}};

TEST(GuidText, WritesBracedUpperCase)
{
    EXPECT_EQ(std::u16string(GuidToString(kGuid).data()), u"{BDF92412-5835-01E4-8ED6-0800200C9A06}");
}

TEST(GuidText, ReadsAsScanfWould)
{
    // Braces and case are optional, a field may follow a space or lack leading zeros (1E4 reads as
    // 01E4, a final 6 as 06), and text after the last byte is ignored.
    for (const auto* text : {u"{BDF92412-5835-01E4-8ED6-0800200C9A06}", u"bdf92412-5835-01e4-8ed6-0800200c9a06",
                             u"{BDF92412- 5835-1E4-8ED6-0800200C9A6", u"{BDF92412-5835-01E4-8ED6-0800200C9A06FF\\x"}) {
        GUID guid{};
        EXPECT_OK(StringToGuid(text, guid));
        EXPECT_TRUE(guid == kGuid) << testing::PrintToString(text);
    }
}

TEST(GuidText, RefusesOtherTextAndKeepsTheGuid)
{
    Testing::CLogCapture log;
    // Among these, U+0141 has the low byte of 'A', so narrowing a character before testing it
    // would wrongly accept it.
    for (const auto* text :
         {u"", u"{", u"{00000000-0000-0000-0000-0000000000}", u"{000000000-0000-0000-0000-000000000000}",
          u"{00000000-0000-0000-0000000000000000}", u"{{00000000-0000-0000-0000-000000000000}",
          u"{00000000-0000-0000-0000-0000000000G0}", u"{00000000-0000-0000-0000-0000000000\u0141}"}) {
        // Starting from a nonzero GUID exposes a parse that stores fields before it fails.
        GUID guid = kGuid;
        EXPECT_TRUE(log.Reported(StringToGuid(text, guid), Result::InvalidParameter,
                                 "Common::GUID::StringToGuid: Guid string bad format"))
            << testing::PrintToString(text);
        EXPECT_TRUE(guid == kGuid);
    }
}

TEST(GuidText, NewGuidsAreRandomAndOfVersionFour)
{
    const auto first = Platform::CreateGuid();
    const auto second = Platform::CreateGuid();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(*first == *second);
    // The brace, 8 digits, a dash, 4 digits and a dash take up 15 characters, so index 15 is the
    // version digit.
    EXPECT_EQ(GuidToString(*first)[15], u'4');
}

} // namespace
