/*
 * Checks the typed registry helpers for keys, numbers, text, GUIDs, binary data and bitsets. The
 * fixture opens a key under a sandbox, and most tests work on its value "v", writing through a
 * helper or as raw bytes and then comparing the result, the output variable and the logged
 * operation. The last tests cover missing values, deleted and closed keys, and heap use.
 */
#include "foundation/registry_helper.h"

#include "platform/registry_sandbox.h"
#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

#include <array>

namespace Win32Helper::RegistryHelper {
namespace {

using namespace std::string_view_literals;
using Platform::ValueType;
using Names = std::vector<std::u16string>;

constexpr GUID kGuid = {1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 0xAB}};

// The order of the members matters: the sandbox is constructed before the key and so outlives it.
// The variables after them are outputs for the helpers, with starting values that let a test see
// whether a failed call changed them.
struct RegistryHelper : testing::Test {
    void SetUp() override { ASSERT_OK(CreateSubKey(CRegistryKey::LocalMachine(), u"Software\\Test", false, key)); }

    // Writes the value "v" as any other program might.
    void Store(ValueType type, std::string_view bytes) const
    {
        // Bypasses the helpers, so that types and lengths they would not write themselves can be
        // stored.
        ASSERT_EQ(key.SetValue(u"v", type, std::as_bytes(std::span(bytes))), Platform::kErrorSuccess);
    }

    std::pair<ValueType, std::string> Stored() const
    {
        std::array<char, 128> bytes;
        Platform::ValueInfo info;
        EXPECT_EQ(key.QueryValue(u"v", std::as_writable_bytes(std::span(bytes)), info), Platform::kErrorSuccess);
        // Cut to the stored size, so embedded and trailing zeros take part in the comparison.
        return {info.type, {bytes.data(), info.size}};
    }

    testing::AssertionResult Reported(Result result, Result expected, const std::string& operation)
    {
        return log.Reported(result, expected, "Win32Helper::RegistryHelper::" + operation);
    }

    Platform::CRegistrySandbox sandbox;
    Testing::CLogCapture log{LogLevel::Trace};
    CRegistryKey key;

    bool missing = false;
    bool flag = true;
    std::uint32_t number = 7;
    float real = 0;
    std::size_t size = 0;
    GUID guid = kGuid;
    // Room for three characters and a terminator, the limit that several tests run into.
    std::array<char16_t, 4> text{u'?'};
    std::array<std::byte, 4> data{};
    std::array<std::uint64_t, 5> bits{};
};

TEST_F(RegistryHelper, CreatesAndOpensKeys)
{
    CRegistryKey sub;
    EXPECT_TRUE(Reported(OpenSubKey(key, u"a\\b", sub), Result::NotFound, "OpenSubKey: a\\b"));
    // A leading backslash is a malformed path, Windows error 161, and must not pass for a missing
    // key.
    EXPECT_TRUE(Reported(OpenSubKey(key, u"\\a", sub), Result::CannotOpen, "OpenSubKeyError 161 \\a"));

    ASSERT_OK(CreateSubKey(key, u"a", true, sub));
    // Closes only the handle. The key itself remains, so creating it again fails where
    // EnsureSubKey below opens it.
    sub.Close();
    EXPECT_TRUE(Reported(CreateSubKey(key, u"a", true, sub), Result::AlreadyExists, "CreateSubKey"));
    EXPECT_OK(SetDwValue(sub, u"v", 1));
    EXPECT_OK(EnsureSubKey(key, u"a", sub));
    // The key "a" was created as volatile, and Windows refuses a lasting key beneath a volatile
    // one.
    EXPECT_TRUE(Reported(EnsureSubKey(key, u"a\\Under a volatile key", sub), Result::CannotOpen, "CreateSubKey"));

    // Key names ignore case. Reading back the value set through "a" shows that this is the same
    // key.
    ASSERT_OK(OpenSubKey(key, u"A", sub));
    EXPECT_OK(GetDwValue(sub, u"v", number));
}

TEST_F(RegistryHelper, ListsSubKeys)
{
    CRegistryKey sub;
    for (const auto* name : {u"ccc", u"a", u"dddd"})
        ASSERT_OK(EnsureSubKey(key, name, sub));

    Names names{u"stale"};
    EXPECT_OK(GetSubKeysInfo(key, names));
    // Sorted by name and not in the order of creation, with the stale entry gone.
    EXPECT_EQ(names, (Names{u"a", u"ccc", u"dddd"}));
    EXPECT_TRUE(Reported(GetSubKeyNames(key, 4, 1000, names), Result::NotFound, "GetSubKeyNames"));
    // The limit of 4 includes the terminator: "ccc" fits and "dddd" would need 5. The names read
    // before the failure stay in the list.
    EXPECT_TRUE(Reported(GetSubKeyNames(key, 3, 4, names), Result::OutOfBounds, "GetSubKeyNames"));
    EXPECT_EQ(names, (Names{u"a", u"ccc"}));

    EXPECT_OK(GetSubKeyName(key, 1, text));
    EXPECT_EQ(text.data(), u"ccc"sv);
    EXPECT_TRUE(Reported(GetSubKeyName(key, 2, text), Result::OutOfBounds, "GetSubKeyName"));
    EXPECT_TRUE(Reported(GetSubKeyName(key, 3, text), Result::NotFound, "GetSubKeyName"));

    // Drops the old storage as well, so the call below has to allocate and meets the refusal.
    names = Names();
    const Testing::CHeapProbe probe(0);
    EXPECT_EQ(GetSubKeysInfo(key, names), Result::OutOfMemory);
}

TEST_F(RegistryHelper, NumbersAreDwordsOfExactlyFourBytes)
{
    // These are the bits of -1.5f, so one value serves three checks: the little-endian bytes, true
    // for any nonzero number, and a float stored as its bits.
    ASSERT_OK(SetDwValue(key, u"v", 0xBFC00000));
    EXPECT_EQ(Stored(), std::pair(ValueType::Dword, std::string("\0\0\xC0\xBF"sv)));
    flag = false;
    EXPECT_OK(GetBoolValue(key, u"v", flag));
    EXPECT_TRUE(flag);
    EXPECT_OK(GetFloatValue(key, u"v", real));
    EXPECT_EQ(real, -1.5f);

    // A value too large for the query cannot be read, whatever its type.
    const struct {
        ValueType type;
        std::string_view bytes;
        Result expected;
    } cases[] = {{ValueType::Dword, "", Result::InvalidParameter},
                 {ValueType::Dword, "123", Result::InvalidParameter},
                 {ValueType::Binary, "1234", Result::InvalidParameter},
                 {ValueType::String, "1\0\0\0"sv, Result::InvalidParameter},
                 {ValueType::Dword, "12345", Result::CannotRead},
                 {ValueType::Binary, "12345678", Result::CannotRead},
                 {ValueType::String, "1\0x\0\0\0"sv, Result::CannotRead}};
    for (const auto& [type, bytes, expected] : cases) {
        Store(type, bytes);
        // Set beforehand to show that the flag is cleared even when the call fails, since the
        // value does exist.
        missing = true;
        EXPECT_TRUE(Reported(TryGetDwValue(key, u"v", number, missing), expected, "TryGetDwValue")) << bytes.size();
        EXPECT_FALSE(missing);
        EXPECT_EQ(number, 7u);
    }
}

TEST_F(RegistryHelper, TextIsTerminatedHoweverItWasStored)
{
    // The view covers "ab" and is followed by more letters, not a zero. The helper must add the
    // terminator itself, which makes 6 bytes.
    ASSERT_OK(SetStringValue(key, u"v", u"abcdef"sv.substr(0, 2)));
    EXPECT_EQ(Stored(), std::pair(ValueType::String, std::string("a\0b\0\0\0"sv)));

    // An absent terminator is supplied and half a character at the end is dropped. Four characters
    // leave no room for the terminator in the buffer of four units, whether or not one was stored.
    // A failure leaves empty text.
    const struct {
        ValueType type;
        std::string_view bytes;
        Result result;
        std::u16string text;
    } cases[] = {
        {ValueType::String, "a\0b\0c\0\0\0"sv, Result::Ok, u"abc"},
        {ValueType::String, "a\0b\0"sv, Result::Ok, u"ab"},
        {ValueType::String, "a\0b"sv, Result::Ok, u"a"},
        {ValueType::String, ""sv, Result::Ok, u""},
        {ValueType::String, "a\0b\0c\0d\0"sv, Result::CannotWrite, u""},
        {ValueType::String, "a\0b\0c\0d\0\0\0"sv, Result::CannotWrite, u""},
        {ValueType::Binary, "a\0b\0c\0d\0"sv, Result::InvalidParameter, u""},
    };
    for (const auto& test : cases) {
        Store(test.type, test.bytes);
        text.fill(u'?');
        EXPECT_EQ(GetStringValue(key, u"v", text), test.result);
        EXPECT_EQ(text.data(), test.text);
    }
}

TEST_F(RegistryHelper, GuidsAreTextAndOtherTextIsTheNullGuid)
{
    // A braced GUID has 38 characters, and the terminator makes 39.
    std::array<char16_t, 39> stored;
    ASSERT_OK(SetGuidValue(key, u"v", kGuid));
    ASSERT_OK(GetStringValue(key, u"v", stored));
    EXPECT_EQ(stored.data(), u"{00000001-0002-0003-0000-0000000000AB}"sv);
    guid = {};
    EXPECT_OK(GetGuidValue(key, u"v", guid));
    EXPECT_TRUE(guid == kGuid);

    ASSERT_OK(SetStringValue(key, u"v", u"Default"));
    // Text that is no GUID still counts as success and gives the null GUID; only the parser's
    // complaint in the log tells it apart.
    EXPECT_TRUE(log.Reported(GetGuidValue(key, u"v", guid), Result::Ok, "Guid string bad format"));
    EXPECT_TRUE(guid == GUID{});
}

TEST_F(RegistryHelper, BinaryReadsTellTheStoredSize)
{
    ASSERT_OK(SetBinaryValue(key, u"v", std::as_bytes(std::span("abc"sv))));
    EXPECT_EQ(Stored(), std::pair(ValueType::Binary, std::string("abc")));
    EXPECT_OK(TryGetBinaryValue(key, u"v", data, size, missing));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data[2], std::byte{'c'});

    Store(ValueType::Binary, "abcde");
    // Five bytes do not fit in four. The size query that follows needs no buffer and tells how
    // much room to provide.
    EXPECT_TRUE(Reported(TryGetBinaryValue(key, u"v", data, size, missing), Result::OutOfBounds, "TryGetBinaryValue"));
    EXPECT_OK(TryGetBinarySize(key, u"v", size, missing));
    EXPECT_EQ(size, 5u);

    Store(ValueType::Dword, "abcd");
    EXPECT_EQ(TryGetBinaryValue(key, u"v", data, size, missing), Result::InvalidParameter);
    EXPECT_EQ(TryGetBinarySize(key, u"v", size, missing), Result::InvalidParameter);
}

TEST_F(RegistryHelper, BitsetsAreStoredLowestBitFirst)
{
    // Five words of 64 bits make 40 bytes.
    std::string bytes(40, '\0');
    // Bit 219, for example, is bit 27 of word 3 and bit 3 of byte 27. The others include both ends
    // of the range.
    for (const int bit : {0, 9, 219, 319}) {
        bits[bit / 64] |= std::uint64_t{1} << bit % 64;
        bytes[bit / 8] |= static_cast<char>(1 << bit % 8);
    }
    ASSERT_OK(SetBitsetValue(key, u"v", bits));
    EXPECT_EQ(Stored(), std::pair(ValueType::Binary, bytes));

    // A shorter value fills the low bytes, 01 80 03 reading as 0x038001, and the words beyond it
    // become zero, so bits from before do not survive.
    Store(ValueType::Binary, "\x01\x80\x03");
    EXPECT_OK(GetBitsetValue(key, u"v", bits));
    EXPECT_EQ(bits, (decltype(bits){0x038001}));

    // One byte more than the bitset holds. Windows answers with 0xEA, its code for more data.
    Store(ValueType::Binary, std::string(41, '\xFF'));
    EXPECT_TRUE(log.Reported(GetBitsetValue(key, u"v", bits), Result::OutOfBounds, "RegQueryValueEx returned 0xEA"));
    Store(ValueType::Dword, "abcd");
    EXPECT_TRUE(log.Reported(GetBitsetValue(key, u"v", bits), Result::InvalidParameter,
                             "Reg key type differs from REG_BINARY"));
    // The bits read earlier are gone: after these failures the bitset is zero, not its former
    // value.
    EXPECT_EQ(bits, decltype(bits){});
}

TEST_F(RegistryHelper, AMissingValueIsAFlagOrNotFound)
{
    // Resets the flag after each check, so the next call has to set it again.
    const auto isFlagged = [&](Result result) { return !Failed(result) && std::exchange(missing, false); };
    EXPECT_TRUE(isFlagged(TryGetDwValue(key, u"v", number, missing)));
    EXPECT_TRUE(isFlagged(TryGetStringValue(key, u"v", text, missing)));
    EXPECT_TRUE(isFlagged(GetGuidValue(key, u"v", guid, missing)));
    EXPECT_TRUE(isFlagged(TryGetBinaryValue(key, u"v", data, size, missing)));
    // A missing value that the caller can learn of through the flag is no error and is not logged.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(number == 7 && text[0] == u'?' && guid == kGuid);

    EXPECT_TRUE(Reported(GetDwValue(key, u"v", number), Result::NotFound, "GetDwValue"));
    EXPECT_TRUE(Reported(GetFloatValue(key, u"v", real), Result::NotFound, "GetFloatValue"));
    EXPECT_TRUE(Reported(GetStringValue(key, u"v", text), Result::NotFound, "GetStringValue"));
    EXPECT_TRUE(Reported(GetGuidValue(key, u"v", guid), Result::NotFound, "GetGuidValue"));
    EXPECT_TRUE(Reported(GetBitsetValue(key, u"v", bits), Result::NotFound, "GetBitsetValue"));
    EXPECT_TRUE(Reported(GetBoolValue(key, u"v", flag), Result::NotFound, "GetBoolValue"));
    // Unlike the other outputs checked here, the Boolean, which started as true, is set to false
    // when its value is missing.
    EXPECT_FALSE(flag);
}

TEST_F(RegistryHelper, ADeletedKeyIsUnavailableAndAClosedOneInvalid)
{
    // The operation names show which function reports: a GUID is written as text, so its failure
    // appears under SetStringValue, and the plain getters for numbers and text fail under their
    // Try forms.
    const auto expectAll = [&](Result code) {
        EXPECT_TRUE(Reported(SetDwValue(key, u"v", 1), code, "SetDwValue"));
        EXPECT_TRUE(Reported(SetGuidValue(key, u"v", kGuid), code, "SetStringValue"));
        EXPECT_TRUE(Reported(SetBinaryValue(key, u"v", data), code, "SetBinaryValue"));
        EXPECT_TRUE(Reported(SetBitsetValue(key, u"v", bits), code, "SetBitsetValue"));
        EXPECT_TRUE(Reported(GetDwValue(key, u"v", number), code, "TryGetDwValue"));
        EXPECT_TRUE(Reported(GetStringValue(key, u"v", text), code, "TryGetStringValue"));
        EXPECT_TRUE(Reported(GetBitsetValue(key, u"v", bits), code, "GetBitsetValue"));
    };
    // An empty name deletes the key itself while the handle stays open. Windows then answers with
    // 0x3FA, its code for a key marked for deletion.
    ASSERT_EQ(key.DeleteKey(u""), Platform::kErrorSuccess);
    expectAll(Result::Unavailable);
    EXPECT_TRUE(log.Reported(SetBitsetValue(key, u"v", bits), Result::Unavailable, "RegSetValueEx returned 0x3FA"));
    // Here the binary read differs from the number and text reads above: on a deleted key it
    // reports a missing value and not a failure.
    EXPECT_OK(TryGetBinaryValue(key, u"v", data, size, missing));
    EXPECT_TRUE(missing);

    CRegistryKey sub;
    Names names;
    EXPECT_EQ(OpenSubKey(key, u"a", sub), Result::NotFound);
    EXPECT_EQ(GetSubKeysInfo(key, names), Result::CannotRead);
    EXPECT_EQ(GetSubKeyName(key, 0, text), Result::CannotRead);

    // With no handle left, even the binary read above turns into an error.
    key.Close();
    expectAll(Result::InvalidParameter);
    EXPECT_EQ(TryGetBinaryValue(key, u"v", data, size, missing), Result::InvalidParameter);
}

TEST_F(RegistryHelper, RewritingAndReadingValuesMakesNoHeapCall)
{
    const auto writeAndRead = [&](std::uint32_t value) {
        // Changes the bitset and the GUID too, so the second round writes new contents of the same
        // sizes.
        bits[0] = guid.Data1 = value;
        EXPECT_OK(SetDwValue(key, u"kOvSet_SourceAudioMask", value));
        EXPECT_OK(GetDwValue(key, u"kOvSet_SourceAudioMask", number));
        EXPECT_OK(SetBitsetValue(key, u"ModifiedRenderExtended", bits));
        EXPECT_OK(GetBitsetValue(key, u"ModifiedRenderExtended", bits));
        EXPECT_OK(SetGuidValue(key, u"DefaultProfileID", guid));
        EXPECT_OK(GetGuidValue(key, u"DefaultProfileID", guid));
    };
    // The first round creates the values and may allocate. Only the second, which overwrites them,
    // is measured.
    writeAndRead(1);
    const Testing::CHeapProbe probe;
    writeAndRead(2);
    EXPECT_EQ(probe.Calls(), 0u);
}

} // namespace
} // namespace Win32Helper::RegistryHelper
