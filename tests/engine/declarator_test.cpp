/*
 * Checks the flat list of 64-bit entries that describes a graph, and the registry that keeps
 * parsed lists under handles. Small helpers put lists together by hand, so that the tests can
 * break them in ways the builder would not. One test pins the builder's output to the format, one
 * feeds broken lists to DescriptorReg, and two follow descriptors through binding, unregistering
 * and release. Registrations outlast a single call, so tests that register end with
 * ReleaseEverything.
 */
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2 {
namespace {

using namespace Testing;
using Entries = std::vector<DeclEntry>;

constexpr float kTap = 1;
constexpr FirDataHeader kOneTap{1, &kTap};

// Names, settings and filter data stand in the list as plain addresses, so what they point to must
// still exist when the list is read.
DeclEntry At(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

Entries Joined(std::initializer_list<Entries> pieces)
{
    Entries joined;
    for (const Entries& piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

/// A stage with one section of `kind` that holds `units`.
Entries InSection(DeclEntry kind, const Entries& units)
{
    // The stage (2) and the section (4) open here with zero names, and close in reverse order. An
    // end entry is the start ID plus 0x1000. The result has a stage as its root, which can be
    // registered but not bound to an engine.
    return Joined({{2, 0, 0, 4, 0, kind, 0}, units, {0x1004, 0x1002}});
}

Entries Units(std::size_t count)
{
    Entries units;
    while (count-- > 0)
        units = Joined({units, {8, 0, 0, 0, 0, 0x1008}});
    return units;
}

Entries Filter(const Entries& dataSetFields)
{
    // The data set (32) is opened here with a zero name but not closed: the caller's fields must
    // bring its ID, frequency, source type, address, size and the closing 0x1020, or leave some
    // out to provoke an error.
    return Joined({{16, 0, 0, 0, 32, 0}, dataSetFields, {0x1010}});
}

Entries FirWith(const Entries& filters)
{
    // 16 is the processor kind FIR here, though the same number opens a filter descriptor
    // elsewhere in the list.
    return InSection(16, Joined({{8, 0, 0, 0, 0}, filters, {0x1008}}));
}

TEST(Declarator, BuilderWritesTheEntryFormat)
{
    const char16_t* name = u"name";
    const std::uint64_t statics = 8;
    const Entries built = CDeclaratorBuilder(nullptr)
                              .Stage(name, 0xC)
                              .Section(name, EProcessorKind::FIR)
                              .Unit(name, 0x1, 0x2, &statics)
                              .Filter(name, 0x4, 0x8)
                              .DataSet(name, 3, 44100, &kOneTap)
                              .Unit(nullptr)
                              .Finish();
    // Opening the second unit first closes the data set, filter and unit still open (0x1020,
    // 0x1010, 0x1008). Finish closes whatever is left, out to the engine's 0x1001.
    EXPECT_EQ(built, Joined({{1, 0},
                             {2, At(name), 0xC},
                             {4, At(name), 16, 0},
                             {8, At(name), At(&statics), 0x1, 0x2},
                             {16, At(name), 0x4, 0x8},
                             {32, At(name), 3, 44100, 0, At(&kOneTap), 24, 0x1020, 0x1010, 0x1008},
                             {8, 0, 0, 0, 0, 0x1008, 0x1004, 0x1002, 0x1001}}));
}

TEST(Declarator, EveryParseErrorGivesItsCodeAndMessageAndTakesNoHandle)
{
    // The parser takes a size from the start of the settings a unit points to, and 7 is less than
    // the eight bytes of this number itself.
    const std::uint64_t shortRecord = 7;
    const Entries good = {0, 48000, 0, At(&kOneTap), 24, 0x1020};
    // The data set rows mend one fault at a time and so also pin the order of the checks:
    // frequency, ID, source type, closing entry, then the data. The first of them has a bad ID and
    // type too, but the frequency is reported. 63 is accepted as an ID where 64 is not.
    const std::tuple<Entries, int, const char*> cases[] = {
        {{1, 0, 2}, 11, "OrvaneXPE2::GetDeclEntryBase: Declarator end reached"},
        {{1, At(u"a/b")}, 11, "a/b is not a valid name: delimiter characters are not allowed in names"},
        {{1, 0, 0xC, 0}, 11, "Erroneous XPE declarator: 0xC is not a valid descriptor ID"},
        {{0x1001}, 11, "the DESC_END and DESC_START directives do not match."},
        {InSection(0, Joined({Units(1), {0x1002}})), 11, "the DESC_END and DESC_START directives do not match."},
        {{1, 0, 4, 0}, 11, "descriptor 0x4 cannot be nested in descriptor 0x1"},
        {{2, 0, 0, 0x1002}, 11, "Such descriptor cannot be empty"},
        {InSection(0, Units(65)), 11, "Too many elements in descriptor"},
        {FirWith(Joined({Filter(good), Filter(good)})), 11, "Too many elements in descriptor"},
        {InSection(38, Units(1)), 10, "GetSBP: Unknown signal block processor"},
        {InSection(17, Units(1)), 11, "Processing block #17 is not available in this XPE implementation"},
        {InSection(0, {8, 0, At(&shortRecord)}), 11, "Invalid initialization settings size"},
        {FirWith(Filter({64, 0, 3, 0, 0, 0})), 10, "Erroneous declarator: data set frequency is out of bounds"},
        {FirWith(Filter({64, 48000, 3, 0, 0, 0})), 10, "Erroneous declarator: data set ID is out of bounds"},
        {FirWith(Filter({63, 48000, 3, 0, 0, 0})), 10, "Erroneous declarator: unknown data set source type"},
        {FirWith(Filter({63, 48000, 2, 0, 0, 0})), 11, "Erroneous declarator: DESC_END directive expected"},
        {FirWith(Filter({63, 48000, 2, 0, 0, 0x1020})), 11, "does not match the signal block processor requirements"},
        {FirWith(Filter({63, 48000, 1, 0, 0, 0x1020})), 11, "does not match the signal block processor requirements"},
        {FirWith(Filter({63, 48000, 0, 0, 24, 0x1020})), 11, "Erroneous declarator: no static data provided"},
    };

    CLogCapture log;
    DescriptorHandle before = 0;
    DescriptorHandle after = 0;
    // 64 units are the most a section takes; the table's 65 are refused. This handle is the
    // reference for the count below.
    ASSERT_OK(DescriptorReg(InSection(0, Units(64)), before));
    for (const auto& [entries, code, message] : cases)
        EXPECT_TRUE(log.Reported(DescriptorReg(entries, after), Result(code), message));
    // The stray 0xBAD follows the end of the root descriptor and does no harm, as reading stops
    // there.
    ASSERT_OK(DescriptorReg(Joined({FirWith(Filter(good)), {0xBAD}}), after));
    // Consecutive handles show that none of the refused lists in between used one up.
    EXPECT_EQ(after, before + 1);
    ReleaseEverything();
}

TEST(Registry, KeepsADescriptorWhileAnInstanceIsBoundToIt)
{
    CLogCapture log;
    DescriptorHandle root = 0;
    DescriptorHandle stage = 0;
    COrvaneXPE* engine = nullptr;
    ASSERT_OK(DescriptorReg(OneUnit(EProcessorKind::PassThrough).Finish(), root));
    ASSERT_OK(DescriptorReg(InSection(0, Units(1)), stage));
    ASSERT_OK(CreateXPEObject(engine));
    ASSERT_OK(engine->SetDescriptor(root, nullptr));

    EXPECT_TRUE(log.Reported(engine->SetDescriptor(stage, nullptr), Result::InvalidOperation,
                             "Invalid descriptor: root descriptor is not a OrvaneXPE descriptor"));
    // The failed switch to the stage descriptor has left the engine bound to the old root, which
    // therefore still counts as in use.
    EXPECT_TRUE(log.Reported(DescriptorUnreg(root), Result::InvalidOperation,
                             "The descriptor is still in use by instanciated COrvaneXPE objects"));
    // Binding to kNoDescriptor lets go of the root, and unregistering it then succeeds.
    ASSERT_OK(engine->SetDescriptor(kNoDescriptor, nullptr));
    EXPECT_OK(DescriptorUnreg(root));
    EXPECT_TRUE(log.Reported(DescriptorUnreg(root), Result::NotFound, "DescriptorUnreg: Unknown descriptor"));
    EXPECT_TRUE(
        log.Reported(engine->SetDescriptor(root, nullptr), Result::NotFound, "GetDescriptor: Unknown descriptor"));

    ReleaseEverything();
    // The release has dropped the engine and the remaining stage descriptor alike, so both are now
    // reported as not found.
    EXPECT_TRUE(log.Reported(XPERelease(engine), Result::NotFound, "Unknown XPE object"));
    EXPECT_EQ(DescriptorUnreg(stage), Result::NotFound);
}

TEST(Registry, BindingRefusesDataThatIsTooShortForItsSourceType)
{
    const std::uint64_t notAResponse = 1;
    DescriptorHandle handle = 0;
    // Registration accepts this list because the address is not null; the eight bytes behind it
    // are first judged when an engine binds. The outer 1 and 0x1001 give the list the engine root
    // that binding requires.
    ASSERT_OK(DescriptorReg(Joined({{1, 0}, FirWith(Filter({0, 48000, 0, At(&notAResponse), 8, 0x1020})), {0x1001}}),
                            handle));
    COrvaneXPE* engine = nullptr;
    ASSERT_OK(CreateXPEObject(engine));

    CLogCapture log;
    EXPECT_TRUE(log.Reported(engine->SetDescriptor(handle, nullptr), Result::InvalidParameter,
                             "CFilterDataSet::Init: Erroneous descriptor: bad data set buffer"));
    ReleaseEverything();
}

} // namespace
} // namespace OrvaneXPE2
