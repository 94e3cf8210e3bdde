// What holds for every kind of processor.

#include "engine/components/dump_writer.h"
#include "engine/filters/spherical_base.h"
#include "engine/processors/analysers/channel_detector.h"
#include "engine/processors/analysers/sonic_mapper.h"
#include "engine/processors/analysers/sonic_mapper2.h"
#include "engine/processors/analysers/vu_meter.h"
#include "engine/processors/filters/biquad.h"
#include "engine/processors/routing/delay.h"
#include "engine/processors/routing/gain_matrix.h"
#include "foundation/text.h"
#include "platform/diagnostics.h"
#include "tests/engine/test_base.h"

namespace Testing {
namespace {

using namespace OrvaneXPE2;
using Kind = EProcessorKind;

// One generic lambda serves as the callback of three kinds, since it takes any results after the
// context and discards them.
constexpr auto kIgnore = [](void* /*context*/, auto... /*results*/) {};
constexpr SBP::BiQuad::StaticSettings kOneSection{};
constexpr SBP::ChannelDetector::StaticSettings kDetector{.defaultZeroDetectionTime = SBPPeriod::Seconds(1)};
constexpr SBP::Delay::StaticSettings kDelay{.maxDelay = SBPPeriod::Samples(9), .defaultDelay = SBPPeriod::Samples(5)};
// Two by two matches the stereo masks that a `KindCase` has by default.
constexpr SBP::GainMatrix::StaticSettings kMatrix{.nMaxInputs = 2, .nMaxOutputs = 2};
constexpr SBP::SonicMapper::StaticSettings kMapper{.notifCallback = kIgnore, .nMaxMappers = 1, .nMaxBars = 8};
constexpr SBP::SonicMapper2::StaticSettings kMapper2{.notifCallback = kIgnore, .nMaxBars = 24, .nMaxCursors = 1};
constexpr SBP::VUMeter::StaticSettings kMeter{
    .levelCallback = kIgnore, .fMinLeveldB = -96, .defaultUpdatePeriod = SBPPeriod::Samples(100)};

// The number doubles as the `Kind` value and as the key for `GetSBP`; the masks size both the
// graphs and the layouts that are made from the row.
struct KindCase {
    std::uint64_t number;
    // An entry's position is the index that `GetProcessorProperty` is asked for; -1 is also a
    // genuine value here.
    std::array<int, 7> properties;
    std::string_view members = {}; ///< of its user settings, as a dump names them
    // Stays null for kinds that are tested without static settings; `StaticsOf` then hands out an
    // empty object.
    const void* statics = nullptr;
    ChannelMask inputs = 0x3;
    ChannelMask outputs = 0x3;
};

// clang-format off
constexpr KindCase kKinds[] = {
    {0,  {1, 0, -1, -1, 1, 0, 0}},
    {1,  {1, 0, -1, -1, 0, 0, 0}, "", nullptr, 0x3, 0x4},
    {2,  {1, 0,  0, -1, 1, 0, 0}, "delay", &kDelay},
    {3,  {1, 0, -1, -1, 0, 0, 0}, "", nullptr, 0x4, 0x3},
    {4,  {0, 0,  0,  1, 0, 0, 0}},
    {5,  {0, 0,  1,  0, 0, 0, 0}},
    {6,  {0, 0,  0,  1, 0, 0, 0}},
    {7,  {0, 0,  1,  0, 0, 0, 0}},
    {8,  {0, 0,  0,  1, 0, 0, 0}},
    {9,  {0, 0,  1,  0, 0, 0, 0}},
    {10, {0, 0,  0,  2, 0, 0, 0}},
    {11, {0, 0,  2,  0, 0, 0, 0}},
    {12, {0, 0,  0,  2, 0, 0, 0}},
    {13, {0, 0,  2,  0, 0, 0, 0}},
    {14, {0, 0,  0,  2, 0, 0, 0}},
    {15, {0, 0,  2,  0, 0, 0, 0}},
    {16, {1, 0,  1,  1, 1, 1, 0}},
    {18, {1, 0,  0,  0, 1, 0, 0}, "aTaps", &kOneSection},
    {19, {0, 1,  1,  1, 1, 0, 0}, "", nullptr, 0x3, 0x7},
    {20, {1, 0,  1,  1, 1, 0, 0}, "fLowCutoff fHighCutoff fVoiceGain fHighGain"},
    {21, {1, 0,  0,  0, 1, 0, 0}, "compressor noiseGate limiter bUseLoudness"},
    {22, {0, 0,  0, -1, 1, 0, 0}, "uMinFreq uMaxFreq afDBGain"},
    {23, {0, 1,  0, -1, 1, 0, 1}, "updatePeriod", &kMeter},
    {24, {1, 0,  0,  0, 1, 0, 0}, "fA fB"},
    {25, {1, 0,  0,  0, 1, 0, 0}, "vbb compressor noiseGate limiter"},
    {26, {0, 0,  0,  0, 1, 0, 0}},
    {27, {1, 0,  1,  1, 1, 0, 0}, "fNsyPowAvgTime fSNRAvgTime fFloor fOverFactor fLevel statPeriod fNotifThreshold_dB "
                                  "fNoiseLeveldB", nullptr, 0x1, 0x1},
    {28, {1, 0,  1,  1, 1, 0, 0}, "userGains eCurveMode"},
    {29, {0, 1,  0,  0, 0, 0, 1}, "zeroDetectionTime chCurrentFormat", &kDetector},
    {30, {0, 1,  1,  0, 0, 2, 0}, "aStreamCoordinates"},
    {31, {0, 1,  1, -1, 0, 0, 1}, "afChanAngles targetNotifInterval mappers nBars", &kMapper},
    {32, {1, 0,  0,  0, 1, 0, 0}, "nBands aCompressor afFreqBounds bChanAvgLevel"},
    {33, {1, 1, -1, -1, 0, 0, 0}, "nInputs nOutputs afGains", &kMatrix},
    {34, {1, 1,  0,  0, 0, 0, 0}, "fMicDist fSmoothT1 fSmoothT2", nullptr, 0x3, 0x4},
    {35, {0, 1,  1, -1, 0, 0, 1}, "globalSettings radarModeSettings cursorModeSettings", &kMapper2},
    {36, {0, 1,  1,  1, 1, 0, 0}, "", nullptr, 0x3, 0x63F},
};
// clang-format on

const ASignalBlockProcessor& ProcessorOf(const KindCase& kind)
{
    // Throwing keeps the returned reference valid: a number that `GetSBP` fails on never gets as
    // far as dereferencing the null pointer.
    const ASignalBlockProcessor* processor = nullptr;
    if (Failed(ASignalBlockProcessor::GetSBP(kind.number, processor)))
        throw std::out_of_range("no such kind");
    return *processor;
}

CSBPStaticSettings StaticsOf(const KindCase& kind)
{
    CSBPStaticSettings statics;
    if (kind.statics) {
        EXPECT_OK(statics.SetSettings(kind.statics));
    }
    return statics;
}

/// The names on the first level of a dump, an array's only once.
std::string DumpedMembers(UserSettingsView settings)
{
    // The dump goes to the debug output, so a listener gathers the names from there while it is in
    // scope. It must exist before the dump writer runs, and gets `members` by pointer as its
    // context.
    std::string members;
    const Platform::CDebugOutputListener listener(
        [](void* context, std::u16string_view wideLine) {
            std::string& names = *static_cast<std::string*>(context);
            const std::string line = Common::WideToUtf8(wideLine);
            // In a line such as `.delay: 5` the first delimiter is at index 6, so the five
            // characters after the dot give `delay`.
            const std::string name = line.substr(1, line.find_first_of(" [:\n") - 1);
            // Exactly one leading dot marks the first level. An array's elements follow one
            // another, so comparing with the end of the list is enough to drop the repeats.
            if (line.find_first_not_of('.') == 1 && !names.ends_with(name))
                names.append(names.empty() ? "" : " ").append(name);
        },
        &members);
    CDumpWriter(nullptr, u".").Value(u"UserSettings", settings.data, *settings.type);
    return members;
}

/// `copies` sections of a kind side by side, between the transforms that it needs.
CDeclaratorBuilder SideBySide(const KindCase& kind, std::size_t copies, const AIR3DBase& base)
{
    // The kind's own properties decide what surrounds it. All copies go into one stage with the
    // same input and output masks, so their outputs are summed.
    const ProcessorProperties& properties = ProcessorOf(kind).Properties();
    CDeclaratorBuilder graph(u"graph");
    if (properties.input == kSig_FreqReal)
        AddUnit(graph, u"forward", Kind::ForwardWindowed);
    graph.Stage(u"stage");
    constexpr std::array kNames = {u"first", u"second"};
    // There can be at most two copies, as `first(copies)` must not ask for more names than the
    // array holds.
    for (const char16_t* name : std::span(kNames).first(copies)) {
        graph.Section(name, Kind{kind.number}).Unit(name, kind.inputs, kind.outputs, kind.statics);
        if (properties.filterData == EFilterData::Base3D)
            graph.Filter(u"filter", kind.inputs, kind.outputs).DataSet(u"base", 0, 48000, &base);
    }
    // An analyser passes no sound on, so a parallel pass-through section gives the graph an
    // output.
    if (properties.isAnalyser)
        graph.Section(u"through", Kind::PassThrough).Unit(u"through");
    // A kind that turns a spectrum into a wave itself needs no inverse transform after it.
    if (properties.input == kSig_FreqReal && properties.output != kSig_Wave)
        AddUnit(graph, u"inverse", Kind::InverseWindowed);
    return graph;
}

TEST(Kinds, HaveTheirProperties)
{
    // The 36 rows are the numbers 0 to 36 without 17. Adding a kind to the engine's count stops
    // this from compiling until the table has a row for it.
    static_assert(std::size(kKinds) == kProcessorKindCount - 2);
    for (const KindCase& kind : kKinds) {
        const ASignalBlockProcessor& processor = ProcessorOf(kind);
        // Runs one past each end of the seven properties, where the answer must be -1.
        for (int index = -1; index <= 7; ++index)
            EXPECT_EQ(processor.GetProcessorProperty(index), index >= 0 && index < 7 ? kind.properties[index] : -1)
                << "kind " << kind.number << ", property " << index;
    }
}

TEST(Kinds, WithSettingsThatCanBeHeardFadeAChangeOfThemOneWayOrAnother)
{
    // The engine can fade only what it can copy the state of; a kind that it cannot must fade its settings itself.
    for (const KindCase& kind : kKinds) {
        const ASignalBlockProcessor& processor = ProcessorOf(kind);
        const ProcessorProperties& properties = processor.Properties();
        if (processor.HasUserSettings() && !properties.isAnalyser && !properties.fadesSettings) {
            EXPECT_TRUE(processor.CanCopyUnitData()) << "kind " << kind.number;
        }
    }
}

TEST(Kinds, StartWithSettingsThatAreValidAndCanBeDumped)
{
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.number);
        const CSBPStaticSettings statics = StaticsOf(kind);
        CUserSettingsHandler settings;
        ASSERT_OK(ProcessorOf(kind).InitAllocUserSettings(statics, settings));
        // A kind without user settings compares as an empty list, so a row that names members for
        // it fails.
        EXPECT_EQ(settings.HasSettings() ? DumpedMembers(settings.View()) : "", kind.members);
        if (settings.HasSettings()) {
            EXPECT_OK(ProcessorOf(kind).ValidateSettings({&statics, {}}, settings.View()));
        }
    }
}

TEST(Kinds, RefuseTheWrongWidthOfInput)
{
    CLogCapture log;
    for (const KindCase& kind : kKinds) {
        const ProcessorProperties& properties = ProcessorOf(kind).Properties();
        const Kind id{kind.number};
        if (properties.input == kSig_AnyType || id == Kind::VUMeter || id == Kind::ChannelDetector ||
            id == Kind::UpMix8FromAny)
            continue; // these leave it to the routing

        const CSBPStaticSettings statics = StaticsOf(kind);
        // Kinds that take waves get the width of a spectrum and the others that of a wave, so the
        // input width is the one wrong value in the layout.
        const std::size_t wrongWidth = properties.input == kSig_Wave ? kSpectrumWidth : kWaveWidth;
        // An output of any type is given the input's, so that the output side fits and cannot be
        // the cause of the refusal.
        const ESignalType output = properties.output == kSig_AnyType ? properties.input : properties.output;
        const SBPLayout layout{{&statics, {}},
                               {kind.inputs, 0, CountBits(kind.inputs), wrongWidth},
                               {kind.outputs, 0, CountBits(kind.outputs), SignalWidth(output)}};
        EXPECT_TRUE(log.Reported(ProcessorOf(kind).ValidateSpecs(layout), Result::InvalidParameter,
                                 "Signal layout incompatible with"))
            << "kind " << kind.number;
    }
}

TEST(Kinds, AddToWhatAnotherSectionWroteInTinyAndHugeBlocks)
{
    std::shared_ptr<const AIR3DBase> base;
    // The graphs are given only the address of this base, so it is held for the whole test.
    ASSERT_OK(CIRSphericalBase::CreateFromBinBuffer(OrvaneTools::WriteBase(NoiseBase({{0, 3}}, 11)), base));

    for (const KindCase& kind : kKinds) {
        if (Kind{kind.number} >= Kind::ForwardPadded && Kind{kind.number} <= Kind::FIR)
            continue; // they need graphs of their own
        for (const std::uint32_t blockFrames : {Kind{kind.number} == Kind::ClickSuppressor ? 32u : 4u, 16384u}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind.number << ", blocks of " << blockFrames);
            const StreamFormat format{kind.inputs, kind.outputs, 48000, blockFrames};
            // `twins` differs from `single` only in a second, identical section, so a kind that
            // overwrote the shared output instead of adding to it would play at the level of one.
            const CTestEngine single(SideBySide(kind, 1, *base), format), twins(SideBySide(kind, 2, *base), format);
            ASSERT_OK(FirstFailure({single.Status(), twins.Status()}));

            // The extra 200 frames matter to the tiny blocks: with 4 frames a block there are 216
            // in all, or 54 blocks instead of four.
            const Channels input = NoiseChannels(CountBits(kind.inputs), 4 * blockFrames + 200);
            const Channels once = single.Run(input), twice = twins.Run(input);
            // The sound of an analyser's graph comes from the one pass-through section, however
            // many copies there are; any other kind doubles.
            const double gain = ProcessorOf(kind).Properties().isAnalyser ? 1 : 2;
            // Without this, two silent outputs would agree and the comparison below would prove
            // nothing.
            EXPECT_GT(Peak(Interleaved(once)), 0.01);
            EXPECT_LT(ErrorDb(Interleaved(twice), Delayed(Interleaved(once), 0, gain)), -120);
        }
    }
}

} // namespace
} // namespace Testing
