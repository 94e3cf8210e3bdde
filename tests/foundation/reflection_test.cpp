/*
 * Checks runtime type descriptions: their names and traits, access to members and elements,
 * comparison of values, matching of types and printing. Overloads of Describe, chosen by a Tag of
 * the type, supply the descriptions that TypeOf hands out. Templates over Variant produce types
 * that differ from a reference in one respect, so that each kind of mismatch can be provoked
 * alone.
 */
#include "foundation/reflection/type_of.h"
#include "foundation/text.h"
#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

#include <thread>

namespace {

using Common::CTypeInfo;
using Common::Tag;
using Common::TypeOf;

enum class EMode : std::int16_t { kAny = -1, kFast = 2 };

// Takes the tag only to select the overload. It lives in the namespace of EMode so that
// argument-dependent lookup on Tag<EMode> can find it.
CTypeInfo Describe(Tag<EMode> tag)
{
    return DescribeEnum(tag, u"EMode", {{u"kAny", EMode::kAny}, {u"kFast", EMode::kFast}});
}

struct Empty {};

CTypeInfo Describe(Tag<Empty> tag)
{
    return DescribeClass(tag, u"Empty");
}

struct Base {
    float fGain = 1;
};

struct Settings : Base {
    // Deliberately absent from the description below, to show that comparison ignores it.
    double undescribed = 0;
    std::vector<EMode> modes;
};

CTypeInfo Describe(Tag<Settings> tag)
{
    // &Settings::fGain has the type float Base::*, so this also covers a member inherited from a
    // base.
    return DescribeClass(tag, u"Settings", {{u"fGain", &Settings::fGain}, {u"modes", &Settings::modes}});
}

// One structure and one enumeration, each described in several ways that differ from the first in one respect.
enum class Variant { Reference, Twin, Name, ItemName, ItemPlace, ItemType, Shorter };

template <Variant V>
struct Pair {
    float a = 0;
    // Both choices take four bytes, so ItemType changes the type of b and leaves the size and
    // offsets alone.
    std::conditional_t<V == Variant::ItemType, std::int32_t, float> b = 0;
    float c = 0;
};

template <Variant V>
CTypeInfo Describe(Tag<Pair<V>> tag)
{
    using T = Pair<V>;
    // Only the description gets shorter. The structure keeps all three fields, so its size still
    // agrees and the missing member is what gets reported.
    if constexpr (V == Variant::Shorter)
        return DescribeClass(tag, u"P", {{u"a", &T::a}});
    else if constexpr (V == Variant::ItemPlace)
        return DescribeClass(tag, u"P", {{u"a", &T::a}, {u"b", &T::c}});
    else
        return DescribeClass(tag, V == Variant::Name ? u"Q" : u"P",
                             {{u"a", &T::a}, {V == Variant::ItemName ? u"x" : u"b", &T::b}});
}

template <Variant V>
struct ChoiceT {
    // Nested in the template so that each Variant gets an enumeration of its own. C exists to give
    // ItemPlace another value, 2 instead of 1.
    enum class E { A, B, C };

    // A free template could not deduce V from the nested E. As a friend, this is an ordinary
    // function for each V, found by lookup through the enclosing class.
    friend CTypeInfo Describe(Tag<E> tag)
    {
        if constexpr (V == Variant::Shorter)
            return DescribeEnum(tag, u"E", {{u"A", E::A}});
        else
            return DescribeEnum(
                tag, V == Variant::Name ? u"F" : u"E",
                {{u"A", E::A}, {V == Variant::ItemName ? u"X" : u"B", V == Variant::ItemPlace ? E::C : E::B}});
    }
};

template <Variant V>
const CTypeInfo& Choice()
{
    return TypeOf<typename ChoiceT<V>::E>();
}

template <class T>
std::string Printed(const T& value)
{
    std::array<char16_t, 128> buffer;
    const std::size_t length = FormatValue(&value, TypeOf<T>(), buffer);
    // The returned length leaves out the terminator, which must stand right behind the text.
    EXPECT_EQ(buffer[length], 0);
    return Common::WideToUtf8({buffer.data(), length});
}

TEST(Reflection, NamesTraitsAndSizesAreTheSameOnEveryBuild)
{
    // Void and function types have no size, and report this value instead.
    constexpr std::size_t kNone = Common::kNoExtent;
    const struct {
        const CTypeInfo& type;
        // The expected names are fixed text and not what the compiler calls the type:
        // std::uint32_t is "unsigned long" even where it is an alias of unsigned int.
        const char* name;
        std::uint32_t category, properties;
        std::size_t size;
    } cases[] = {
        {TypeOf<bool>(), "bool", 0x11110004, 0x798, 1},
        {TypeOf<char>(), "char", 0x11110004, 0x3D8, 1},
        {TypeOf<char16_t>(), "unsigned short", 0x11110004, 0x798, 2},
        {TypeOf<Common::Long>(), "long", 0x11110004, 0x3D8, 4},
        {TypeOf<std::uint32_t>(), "unsigned long", 0x11110004, 0x798, 4},
        {TypeOf<std::size_t>(), "unsigned long long", 0x11110004, 0x798, 8},
        {TypeOf<long long>(), "long long", 0x11110004, 0x3D8, 8},
        {TypeOf<const float>(), "float const", 0x11110008, 0x3DA, 4},
        {TypeOf<Common::WideChar>(), "__wchar_t", 0x21000000, 0x388, 2},
        {TypeOf<void>(), "void", 0x10000001, 0x210, kNone},
        {TypeOf<const void* const>(), "void const * const", 0x21100010, 0x39A, 8},
        {TypeOf<EMode>(), "EMode", 0x21100080, 0x398, 2},
        {TypeOf<Empty>(), "Empty", 0x21000200, 0x39C, 1},
        {TypeOf<Pair<Variant::Reference>>(), "P", 0x21000200, 0x280, 12},
        {TypeOf<float[8]>(), "float[8]", 0x21000400, 0x398, 32},
        {TypeOf<float[8]>().GetDecayedType(), "float *", 0x21100010, 0x398, 8},
        {TypeOf<std::vector<float>>(), "float[]", 0x21000400, 0x80, sizeof(std::vector<float>)},
        {TypeOf<void()>(), "void __fastcall(void)", 0x20002000, 0x2000, kNone},
        {TypeOf<bool(char*, int)>(), "bool __fastcall(char *, int)", 0x20002000, 0x2000, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Common::WideToUtf8(c.type.GetName()), c.name);
        EXPECT_EQ(c.type.GetTraits().category, c.category) << c.name;
        EXPECT_EQ(c.type.GetTraits().properties, c.properties) << c.name;
        EXPECT_EQ(c.type.GetSize(), c.size) << c.name;
    }
}

TEST(Reflection, MembersAndTheElementsOfAVectorAreReachedFromAnAddress)
{
    Settings settings;
    settings.modes = {EMode::kAny, EMode::kFast};
    const auto members = TypeOf<Settings>().GetMembers();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].Locate(&settings), &settings.fGain);
    EXPECT_EQ(&members[1].GetOwner(), &TypeOf<Settings>());

    // The elements of a vector lie outside the vector object, so they are located from its address
    // at run time and not from a fixed offset.
    const Common::ArrayElements elements = members[1].GetType().GetElements(members[1].Locate(&settings));
    ASSERT_EQ(elements.count, 2u);
    EXPECT_EQ(elements[1], &settings.modes[1]);
}

TEST(Reflection, ValuesAreTheSameWhenEveryDescribedMemberAndElementIs)
{
    // The inner braces initialise the base, then come the undescribed field and the modes.
    const Settings reference{{0.5f}, 1, {EMode::kAny, EMode::kFast}};
    Settings other = reference;
    EXPECT_TRUE(HaveSameValue(&reference, &other, TypeOf<Settings>()));
    other.undescribed = 2;
    EXPECT_TRUE(HaveSameValue(&reference, &other, TypeOf<Settings>()));

    // Changes a fresh copy each time, so no difference carries over to the next check.
    const auto differs = [&](auto change) {
        Settings changed = reference;
        change(changed);
        return !HaveSameValue(&reference, &changed, TypeOf<Settings>());
    };
    EXPECT_TRUE(differs([](Settings& s) { s.fGain = -0.5f; }));
    EXPECT_TRUE(differs([](Settings& s) { s.modes[1] = EMode::kAny; }));
    EXPECT_TRUE(differs([](Settings& s) { s.modes.pop_back(); }));
    EXPECT_FALSE(HaveSameValue(&reference, &reference, TypeOf<Empty>())); // nothing to tell them apart by
}

TEST(Reflection, FirstUseIsSafeOnManyThreadsAndNeedsNoHeap)
{
    std::array<std::jthread, 4> threads;
    for (std::jthread& thread : threads) {
        thread = std::jthread([] {
            const Testing::CHeapProbe heap;
            // No other test uses this Variant value, so the four threads compete to build the
            // description for the first time. The array type makes its element's description part
            // of that first use.
            const CTypeInfo& type = TypeOf<Pair<Variant{99}>[3]>();
            EXPECT_TRUE(type.GetElementType()->GetMembers()[1].GetName() == u"b");
            EXPECT_EQ(heap.Calls(), 0u);
        });
    }
}

TEST(Reflection, AMismatchIsExplainedAndOnlyItsFlagsExcuseIt)
{
    using enum Variant;
    const CTypeInfo& pair = TypeOf<Pair<Reference>>();
    const struct {
        const CTypeInfo& expected;
        const CTypeInfo& found;
        const char* reason;
        // The smallest set of flags that lets this pair match; 0 means that no flags do.
        Common::MatchFlags excusedBy = 0;
    } cases[] = {
        {TypeOf<float>(), TypeOf<int>(),
         "Match error when comparing types float and int: expected type traits 0x11110008/0x000003D8, found "
         "0x11110004/0x000003D8"},
        {TypeOf<int*>(), TypeOf<const int*>(), "types int and int const: expected type traits", 0x01},
        {TypeOf<int>(), TypeOf<std::uint32_t>(), "found 0x11110004/0x00000798", 0x06},
        {TypeOf<int>(), TypeOf<Common::Long>(), "types int and long: type names are different", 0x04},
        {TypeOf<float[8]>(), TypeOf<float[7]>(), "expected size 32, found 28"},
        {TypeOf<float[2]>(), TypeOf<double[1]>(), "expected alignment 4, found 8"},
        {TypeOf<float[2]>(), TypeOf<int[2]>(), "types float and int:"},
        {TypeOf<void(int)>(), TypeOf<void(int, int)>(), "arguments do not match"},
        {TypeOf<void(int)>(), TypeOf<void(float)>(), "arguments do not match"},
        {TypeOf<void()>(), TypeOf<int()>(), "types void and int:"},
        {pair, TypeOf<Pair<Name>>(), "types P and Q: classes have different names", 0x20},
        {pair, TypeOf<Pair<ItemName>>(), "members P::b and P::x: members have different names", 0x40},
        {pair, TypeOf<Pair<ItemPlace>>(), "members P::b and P::b: expected offset 0x4, found 0x8"},
        {pair, TypeOf<Pair<ItemType>>(), "members P::b and P::b: expected type float, found int"},
        {pair, TypeOf<Pair<Shorter>>(), "types P and P: member b not found in P"},
        {TypeOf<Pair<Shorter>>(), pair, "types P and P: unexpected member b found in P"},
        {Choice<Reference>(), Choice<Name>(), "types E and F: enums have different names", 0x08},
        {Choice<Reference>(), Choice<ItemName>(), "values E::B and E::X: enum values have different names", 0x10},
        {Choice<Reference>(), Choice<ItemPlace>(), "values E::B and E::B: expected value 0x1, found 0x2", 0x10},
        {Choice<Reference>(), Choice<Shorter>(), "types E and E: value B not found in E", 0x10},
    };
    // The explanations must pass the threshold to be found below.
    Testing::CLogCapture log(LogLevel::Detail);
    for (const auto& c : cases) {
        log.Clear();
        EXPECT_FALSE(c.expected.Match(c.found)) << c.reason;
        EXPECT_TRUE(log.Contains(c.reason));
        // Every flag but the excusing ones must not help. For excusedBy 0x20 this passes 0x5F and
        // still expects a refusal, while the next line passes 0x20 alone and expects a match.
        EXPECT_FALSE(c.expected.Match(c.found, 0x7F & ~c.excusedBy)) << c.reason;
        EXPECT_EQ(c.expected.Match(c.found, c.excusedBy), c.excusedBy != 0) << c.reason;
    }

    log.Clear();
    // Twin is a distinct C++ type with an equal description, so matching goes by description and
    // not by identity.
    EXPECT_TRUE(pair.Match(TypeOf<Pair<Twin>>()));
    EXPECT_TRUE(Choice<Reference>().Match(Choice<Twin>()));
    EXPECT_TRUE(TypeOf<float[8]>().Match(TypeOf<std::array<float, 8>>()));
    // Both take up 24 bytes and differ only in shape. This refusal writes no line, as the next
    // check requires.
    EXPECT_FALSE(TypeOf<float[2][3]>().Match(TypeOf<float[3][2]>()));
    EXPECT_TRUE(log.Lines().empty());

    // Two flags are needed, as the signedness and the name both differ. An excused mismatch still
    // leaves warnings behind.
    EXPECT_TRUE(TypeOf<int>().Match(TypeOf<std::uint32_t>(), 0x06));
    EXPECT_TRUE(log.Contains("Warning: type signness does not match"));
    EXPECT_TRUE(log.Contains("binary compatible but they are different (int vs unsigned long)"));
}

TEST(Reflection, PrintsValuesByTheirType)
{
    // The zero inside shows that text stops at the first terminator, both for the array and for
    // the pointer that the unary plus below makes of it. An array with no terminator is printed to
    // its end.
    char narrow[] = "ab\0c";
    char16_t wide[] = u"cd";
    // A value with no enumerator prints as its unsigned 16-bit pattern, so -2 becomes 65534
    // (0xFFFE). A null character pointer prints "(null)", but other pointers print their address.
    // That of Empty varies, so only its first 8 characters are compared.
    const std::pair<std::string, const char*> cases[] = {
        {Printed('x'), "x"},
        {Printed(std::int8_t{-5}), "-5"},
        {Printed(std::uint16_t{65535}), "65535"},
        {Printed(Common::Long{-7}), "-7"},
        {Printed(~std::uint64_t{0}), "18446744073709551615"},
        {Printed<const float>(1.5f), "1.500000"},
        {Printed(-0.25), "-0.250000"},
        {Printed(Common::WideChar{u'w'}), "w"},
        {Printed(narrow), "ab"},
        {Printed(+narrow), "ab"},
        {Printed(+wide), "cd"},
        {Printed(std::array{u'n', u'o'}), "no"},
        {Printed(static_cast<char*>(nullptr)), "(null)"},
        {Printed(static_cast<float*>(nullptr)), "0x0000000000000000"},
        {Printed(std::array<std::array<bool, 2>, 2>{{{true, false}, {false, true}}}), "{{true, false}, {false, true}}"},
        {Printed(std::vector{EMode::kAny, EMode::kFast, EMode{-2}}), "{kAny, kFast, 65534 (0xFFFE)}"},
        {Printed(std::vector<int>()), "{}"},
        {Printed(Empty()).substr(0, 8), "Empty[0x"},
    };
    for (const auto& [printed, expected] : cases)
        EXPECT_EQ(printed, expected);
}

TEST(Reflection, CutsAValueToItsBuffer)
{
    const int values[] = {10, 20, 30};
    const std::u16string whole = u"{10, 20, 30}";
    // An empty buffer has no room even for a terminator and must not be written to.
    EXPECT_EQ(FormatValue(values, TypeOf<int[3]>(), {}), 0u);
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        // One unit more than the text for the terminator. With length 4 the buffer has 5 units and
        // must hold "{10," and a zero. The filler makes a missing terminator show up as a
        // mismatch.
        std::vector<char16_t> buffer(length + 1, u'#');
        EXPECT_EQ(FormatValue(values, TypeOf<int[3]>(), buffer), length);
        EXPECT_TRUE(buffer.data() == whole.substr(0, length));
    }
}

} // namespace
