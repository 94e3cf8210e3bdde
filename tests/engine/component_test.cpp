/*
 * Builds small processing graphs with CDeclaratorBuilder, runs them in a CTestEngine and checks
 * what their components answer. Refused calls are checked twice over, by the returned Result and
 * by the text that CLogCapture caught, so the capture has to exist before the call. The dump test
 * compares a whole text dump with a fixed string, and the period tests call the conversion
 * functions directly with hand-made audio specs.
 */
#include "engine/processors/routing/delay.h"
#include "engine/processors/routing/gain_matrix.h"
#include "foundation/text.h"
#include "platform/diagnostics.h"
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2 {
namespace {

using namespace Testing;
using enum EProcessorKind;

TEST(Components, AreFoundByWholeNamesAndKind)
{
    const CTestEngine engine(
        CDeclaratorBuilder(nullptr).Stage(u"gain_stage").Section(u"gain_section", PassThrough).Unit(u"NoName"));
    // A missing component and an empty name both read as "" here. The path has to fit the kind:
    // the section's path finds nothing as a Unit, and the prefix "gain" does not match
    // "gain_section". The unit declared as NoName is reached neither by that string nor by the
    // placeholder that dumps print for unnamed units.
    const std::tuple<std::u16string_view, EComponentKind, std::u16string_view> cases[] = {
        {u"/", EComponentKind::Engine, u"_unnamed_xpe_"},
        {u"gain_stage/", EComponentKind::Stage, u"gain_stage"},
        {u"gain_stage/gain_section", EComponentKind::Section, u"gain_section"},
        {u"gain_stage/gain_section", EComponentKind::Unit, u""},
        {u"gain_stage/gain", EComponentKind::Section, u""},
        {u"gain_stage/gain_section/NoName", EComponentKind::Unit, u""},
        {u"gain_stage/gain_section/_unnamed_unit_", EComponentKind::Unit, u""},
    };
    for (const auto& [path, kind, name] : cases) {
        const AXPEComponent* found = engine->FindByPath(path, kind);
        EXPECT_EQ(found ? found->GetName() : u"", name) << Common::WideToUtf8(path);
    }
}

TEST(Components, RefuseWhatTheirKindCannotDo)
{
    // The builder stores the address of this header, not a copy, so it must outlive the
    // construction of the engine below.
    constexpr FirDataHeader kNoTaps;
    CDeclaratorBuilder graph = OneUnit(ForwardPadded);
    AddUnit(graph, u"fir", FIR).Filter(u"filter", 0x1, 0x1).DataSet(u"taps", 0, 48000, &kNoTaps);
    const CTestEngine engine(AddUnit(graph, u"inverse", InversePadded));
    auto& section = engine.Find<CStageSection>(u"unit/unit");

    CLogCapture log;
    // The refusals below share one result code, so the message is what tells which component and
    // which check turned the call down.
    const auto refused = [&](Result result, std::string_view text) {
        return log.Reported(result, Result::InvalidOperation, text);
    };
    EXPECT_TRUE(refused(engine->SetEnabled(false), "SetEnabled: Component cannot be enabled or disabled"));
    EXPECT_TRUE(
        refused(engine.Unit(u"fir").SetEnabledChildren(0), "Children: Component cannot be enabled or disabled"));
    EXPECT_TRUE(refused(engine.Unit().Bypass(true), "Unit cannot be bypassed"));
    EXPECT_TRUE(
        refused(section.SetGain(0.5f), "CStageSection::HandleProperty: Signal block processor does not handle gain"));
    EXPECT_TRUE(
        refused(engine.Unit().SetGain(2), "CSectionUnit::HandleProperty: Signal block processor does not handle gain"));
    EXPECT_EQ(section.GetGain() * engine.Unit().GetGain(), 1);
    EXPECT_OK(section.ChangeProperty(EProperty::UnitGain, 2.0f, 1.0f)) << "nobody's property is no error";
}

TEST(Components, TakeOnlyTheSettingsOfTheirKind)
{
    const SBP::Delay::StaticSettings statics;
    const CTestEngine engine(OneUnit(Delay, &statics));
    CLogCapture log;
    // A bare float fails on its size; the settings struct of another processor kind gets a
    // different message, so two separate checks are covered.
    EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(1.0f), Result::InvalidParameter,
                             "Invalid size of block processor user settings"));
    EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(SBP::GainMatrix::UserSettingsBase{}),
                             Result::InvalidParameter, "are not this block processor's user settings"));
}

TEST(Components, DumpDescribesTheRunningGraph)
{
    const SBP::GainMatrix::StaticSettings statics{.nMaxInputs = 1, .nMaxOutputs = 1};
    CDeclaratorBuilder graph(u"graph");
    // The stage's 0x100 locks channel 8. Of the stream's 0x102 that leaves 0x2 as the stage's
    // outputs, which is why the dump shows both channels as its inputs but one as its output.
    graph.Stage(u"stage", 0x100).Section(u"section", GainMatrix).Unit(nullptr, 0x2, COPY_INPUT, &statics);
    // Channel 2 (0x4) is not in the stream's mask 0x102, so this section gets no input and must be
    // absent from the expected dump.
    graph.Section(u"unused", PassThrough).Unit(u"unused", 0x4);
    const CTestEngine engine(graph, {0x102, 0x102});

    std::u16string dump;
    {
        // The captureless lambda gets the string through the context pointer. The inner scope ends
        // the listening before the text is compared.
        const Platform::CDebugOutputListener listener(
            [](void* text, std::u16string_view line) { static_cast<std::u16string*>(text)->append(line); }, &dump);
        // With a null first argument the text reaches the debug output, where the listener picks
        // it up. The "." is the indent, repeated once for each nesting level in the expected text.
        CDumpWriter writer(nullptr, u".");
        engine->Dump(writer);
    }

    // Masks print as 64 digits, lowest channel first, in groups of eight. 0x102 has bits 1 and 8
    // set, so the second and the ninth digit are 1; these six groups are the unused rest.
    const std::string rest = " 00000000 00000000 00000000 00000000 00000000 00000000 \n";
    const std::string both = ": 01000000 10000000" + rest;
    const std::string right = ": 01000000 00000000" + rest;
    // clang-format off
    EXPECT_EQ(Common::WideToUtf8(dump),
              "OrvaneXPE [graph] begin\n"
              ".Inputs          " + both +
              ".Outputs         " + both +
              ".Audio specs\n"
              "..nBlockFrames    : 512\n"
              "..nLog2BlockSize  : 9\n"
              "..uAudioFrequency : 48000\n"
              ".Stage [stage] begin\n"
              "..Inputs          " + both +
              "..Outputs         " + right +
              "..Locked          : 00000000 10000000" + rest +
              "..Section [section] begin\n"
              "...Gain            : 1.000000\n"
              "...Input signal    : kSig_Wave\n"
              "...Output signal   : kSig_Wave\n"
              "...Unit [_unnamed_unit_] begin\n"
              "....Input caps      " + right +
              "....Output caps     " + right +
              "....Inputs          " + right +
              "....Outputs         " + right +
              "....Gain            : 1.000000\n"
              "....UserSettings\n"
              ".....nInputs         : 1\n"
              ".....nOutputs        : 1\n"
              ".....afGains[0]      : 1.000000\n"
              "...Unit [_unnamed_unit_] end\n"
              "..Section [section] end\n"
              ".Stage [stage] end\n"
              "OrvaneXPE [graph] end\n");
    // clang-format on
}

TEST(Period, ConvertsEveryUnitAndKindOfValue)
{
    using enum SBPPeriod::EUnit;
    // Negative, oversized and NaN periods all end at this largest 32-bit count.
    constexpr std::uint64_t kTooLong = 0xFFFFFFFF;
    // Fractions are cut off, not rounded: 7/2 samples give 3 and 7.9 gives 7. A zero denominator
    // and an unknown unit give 0 instead of failing.
    const std::pair<SBPPeriod, std::uint64_t> cases[] = {
        {SBPPeriod::Float(Samples, 7.9f), 7},     {SBPPeriod::Ratio(Samples, 7, 2), 3},
        {SBPPeriod::Integer(Seconds, 2), 96000},  {SBPPeriod::Seconds(0.5f), 24000},
        {SBPPeriod::Ratio(Seconds, 1, 3), 16000}, {SBPPeriod::Integer(Blocks, 3), 768},
        {SBPPeriod::Float(Blocks, 1.5f), 384},    {SBPPeriod::Ratio(Blocks, 1, 0), 0},
        {SBPPeriod::Seconds(-1), kTooLong},       {SBPPeriod::Seconds(1e30f), kTooLong},
        {SBPPeriod::Seconds(NAN), kTooLong},      {SBPPeriod::Integer(SBPPeriod::EUnit{3}, 1), 0},
    };
    // The specs are 256 frames to a block, its log2, and 48000 Hz, so 1.5 blocks come to 384
    // samples and a third of a second to 16000.
    for (const auto& [period, samples] : cases)
        EXPECT_EQ(ConvertPeriodToCount(period, {256, 8, 48000}), samples);
}

TEST(Period, ASmootherReaches95PercentAfterItsTime)
{
    const SBPAudioSpecs specs{256, 8, 25600};
    // A block lasts 256 / 25600 = 10 ms, so 0.4 s is 40 steps. Each step leaves (1 - coefficient)
    // of the distance, and after 40 steps e^-3, about 0.0498, must remain; the coefficient is thus
    // about 0.0723.
    EXPECT_NEAR(1 - std::pow(1 - ComputeTimeConstantCoef(0.4f, specs), 40), 0.9502, 1e-4);
    // A coefficient of 1 covers the whole distance in one step, so a zero or NaN time means no
    // smoothing.
    EXPECT_EQ(ComputeTimeConstantCoef(0, specs), 1);
    EXPECT_EQ(ComputeTimeConstantCoef(NAN, specs), 1);
}

} // namespace
} // namespace OrvaneXPE2
