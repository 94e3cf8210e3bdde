// A stream whose settings changed while it ran comes to sound like one that was opened with them.
#include "engine/engine.h"
#include "platform/diagnostics.h"
#include "tests/clients/test_stream.h"

#include <cmath>

namespace Testing {
namespace {

using enum EClientType;

struct Scenario {
    const char* name;
    StreamSpec spec;
    bool stepsThroughValues = true; ///< one layout of a client is enough for that; the others take only the switches
};

void PrintTo(const Scenario& scenario, std::ostream* stream)
{
    *stream << scenario.name;
}

/// The settings that choose a device, hold changes back, or silence the stream.
constexpr SettingRange kLeftAlone[] = {{kOvSet_RenderBatchWriteState, kOvSet_OrvaneCaptureManualDeviceId},
                                       {kOvSet_Device3DDatabaseId, kOvSet_Device3DDatabaseFilter},
                                       kOvSet_RenderMute,
                                       kOvSet_CaptureMute};

constexpr std::size_t kBlock = 512;
constexpr double kBurst = 0.7; ///< some 20 dB above the programme
constexpr std::size_t kMeasured = 4 * kBlock;

/// A value other than the default, though not far from it: ordered settings stay in order, and tails stay short.
Setting Varied(const SettingDescriptor& row, bool keepsSwitchOn)
{
    if (row.type == ValueType::Boolean)
        return {row.id, keepsSwitchOn ? 1.0 : 0.0};
    if (row.type == ValueType::FloatArray)
        return {row.id,
                row.id > kOvSet_DeviceOptimizationFilterFR
                    ? std::vector<float>{1, 0, 0, 1, 0.2f, 0, 1, 0, 0, 1, 0.3f, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}
                    : std::vector<float>{0.8f, 0.01f * static_cast<float>(row.id)}};
    if (row.type == ValueType::Integer) {
        const auto value = row.defaultValue.As<std::int32_t>();
        return {row.id, value < row.maximum.As<std::int32_t>() ? value + 1 : value - 1};
    }
    const auto value = row.defaultValue.As<float>();
    if (value != 0)
        return {row.id, value * 0.8 >= row.minimum.As<float>() ? value * 0.8 : value * 1.2};
    const auto maximum = row.maximum.As<float>();
    const bool isTime =
        std::u16string_view(row.name).ends_with(u"Sec") || row.id == kOvSet_CommunicationCompressorAttack;
    return {row.id, isTime ? 0.01 : maximum > 0 ? std::min(maximum / 2, 1.0f + static_cast<float>(row.id % 3)) : -2};
}

class Convergence : public CClientFixture, public testing::WithParamInterface<Scenario> {
protected:
    const StreamSpec& Spec() const { return GetParam().spec; }
    bool IsVoice() const { return Spec().type == Capture || Spec().type == RenderCommunication; }

    /// Every setting that reaches the client, varied, with all the switches on or all off.
    Settings AllSettings(bool switchesOn) const
    {
        const ClientKind kind = Spec().type == Capture ? ClientKind::Capture
                                : IsVoice()            ? ClientKind::Communication
                                                       : ClientKind::Render;
        Settings settings;
        for (const SettingDescriptor& row : kCatalogue) {
            if (row.IsPresent() && row.target == kind && row.settingClass == SettingClass::Control &&
                !IsInRanges(row.id, kLeftAlone))
                settings.push_back(Varied(row, switchesOn));
        }
        return settings;
    }

    /// Noise that repeats with every block, so that levels settle and two streams are in step at any whole block.
    Channels Programme(std::size_t blocks) const
    {
        Channels channels = NoiseChannels(static_cast<std::size_t>(std::popcount(Spec().input)), kBlock, 0.03f);
        channels[1] = Mixed(channels[1], channels[0]);
        for (Signal& signal : channels) {
            const Signal block = signal;
            while (signal.size() < blocks * kBlock)
                signal.insert(signal.end(), block.begin(), block.end());
        }
        return channels;
    }

    Signal Settled(CTestStream& stream) const
    {
        const Signal output = Interleaved(stream.Run(Programme(IsVoice() ? 300 : 70)));
        const auto tail = Tail(output, kMeasured * stream.Outputs());
        return {tail.begin(), tail.end()};
    }

    void ExpectSameAsOpenedWith(CTestStream& stream, const Settings& settings) const
    {
        CTestStream opened(Spec(), settings);
        EXPECT_LT(ErrorDb(Settled(stream), Settled(opened)), -100);
    }
};

/// What the controllers have made of the settings: every node that runs, with its gain, bypass and settings.
std::string Configuration(CTestStream& stream)
{
    std::u16string text;
    const Platform::CDebugOutputListener listener(
        [](void* all, std::u16string_view line) {
            if (line.find(u"fNoiseLeveldB") == line.npos) // a reading, not a setting
                static_cast<std::u16string*>(all)->append(line);
        },
        &text);
    OrvaneXPE2::CDumpWriter writer;
    stream.Client().Engine().Dump(writer);
    return Common::WideToUtf8(text);
}

TEST_P(Convergence, AllAtOnce)
{
    CTestStream stream(Spec());
    for (const bool switchesOn : {true, false}) {
        const Settings settings = AllSettings(switchesOn);
        stream.Run(Programme(10));
        stream.Write(settings);
        for (int update = 0; update < 8; ++update)
            EXPECT_LT(Peak(Interleaved(stream.Run(Programme(6)))), kBurst);
        stream.Drain();
        ExpectSameAsOpenedWith(stream, settings);
    }
}

TEST_P(Convergence, OneByOne)
{
    // From all switches on, so that every value is in use when it changes; then each switch off and on again.
    const Settings settings = AllSettings(true);
    Settings switches;
    Settings steps;
    for (const Setting& setting : settings)
        (Describe(setting.id).type == ValueType::Boolean ? switches : steps).push_back(setting);
    if (!GetParam().stepsThroughValues)
        steps.clear();
    for (const Setting& on : switches)
        steps.insert(steps.end(), {{on.id, 0}, on});

    CTestStream stream(Spec(), GetParam().stepsThroughValues ? switches : settings);
    stream.Client().SetDeviceManager(nullptr); // or loading would take the device's settings back
    const auto peakOf = [&](std::size_t blocks) { return Peak(Interleaved(stream.Run(Programme(blocks)))); };
    double before = peakOf(20);
    for (const Setting& step : steps) {
        SCOPED_TRACE(Common::WideToUtf8(Describe(step.id).name));
        stream.Write({step});
        const double switchingPeak = peakOf(6);
        stream.Drain();
        const double after = peakOf(12);
        // As for the switches: a block on its way may leave by a plainer path, a little louder.
        EXPECT_LT(switchingPeak, 1.5 * std::max(before, after));
        before = after;

        // Loading everything anew finds nothing left to do, once what the last blocks reported has been taken.
        stream.Drain();
        const std::string settled = Configuration(stream);
        ASSERT_OK(stream.Client().LoadSignalProcessingSettings());
        ASSERT_EQ(settled, Configuration(stream));
    }
    ExpectSameAsOpenedWith(stream, settings);
}

TEST_P(Convergence, NoSwitchGivesABurstOrReplaysOldAudio)
{
    // Without the room, whose tail would have to be waited for, until it is its turn.
    const Settings settings = AllSettings(true) + Settings{{kOvSet_ReverbState, 0}, {kOvSet_ReverbFilterId, 0}};
    CTestStream stream(Spec(), settings);
    const auto peakOf = [&](std::size_t blocks) { return Peak(Interleaved(stream.Run(Programme(blocks)))); };
    peakOf(20);

    for (const Setting& setting : AllSettings(true)) {
        const SettingId id = setting.id;
        if (Describe(id).type != ValueType::Boolean)
            continue;
        SCOPED_TRACE(Common::WideToUtf8(Describe(id).name));
        const std::string before = Configuration(stream);
        stream.Change({{id, id == kOvSet_ReverbState}});
        if (Configuration(stream) == before)
            continue;

        stream.Change({{id, 1}});
        const double onPeak = peakOf(12);
        stream.Change({{id, 0}});
        const double switchingPeak = peakOf(6);

        // A boosted block that is on its way leaves by the plain downmix, a little louder than by surround or upmix.
        EXPECT_LT(switchingPeak, 1.5 * std::max(onPeak, peakOf(6)));

        stream.RunSilence(30 * kBlock);
        stream.Change({{id, 1}});
        EXPECT_LT(Peak(Interleaved(stream.Run(Channels(stream.Inputs(), Signal(6 * kBlock))))), 1e-4);
        stream.Change({{id, id != kOvSet_ReverbState}});
    }
}

TEST_P(Convergence, AfterAbsurdValuesHaveBeenPutRight)
{
    const Settings settings = AllSettings(true);
    CTestStream stream(Spec(), settings);
    for (const double absurd : {1e30, -1e9, 700.0, 0.0}) {
        Settings numbers;
        for (const Setting& setting : settings) {
            if (const ValueType type = Describe(setting.id).type; type == ValueType::Float)
                numbers.emplace_back(setting.id, absurd);
            else if (type == ValueType::Integer)
                numbers.emplace_back(setting.id, std::min(absurd, 2e9));
        }
        stream.Change(numbers);
        stream.Run(Programme(8));
    }
    stream.Change(settings);
    ExpectSameAsOpenedWith(stream, settings);
}

INSTANTIATE_TEST_SUITE_P(Clients, Convergence,
                         testing::Values(Scenario{"Stereo", {Render}}, Scenario{"Surround", {Render, k71}, false},
                                         Scenario{"Upmix", {Render, kStereo, k51}, false},
                                         Scenario{"System", {RenderSystem, k51}},
                                         Scenario{"AudioPro", {RenderAudioPro, k71}},
                                         Scenario{"Global", {RenderGlobal}},
                                         Scenario{"Chat", {RenderCommunication, k51}}, Scenario{"Capture", {Capture}}),
                         testing::PrintToStringParamName());

using Switches = CClientFixture;

TEST_F(Switches, PassFromOneLevelToTheOtherWithoutExceedingBoth)
{
    const Settings bass = {
        {kOvSet_BassBoostState, 1}, {kOvSet_BassBoostGainDB, 12}, {kOvSet_BassBoostDeboostFactor, 1}};
    const Settings clarity = {
        {kOvSet_ClarityState, 1}, {kOvSet_ClarityVoiceGainDB, 12}, {kOvSet_ClarityDeboostFactor, 1}};
    const Settings volume = {{kOvSet_GainDBFrontLeft, 18}, {kOvSet_RenderVolumeSupportDB, -18}};
    const Settings correction = {{kOvSet_MasterInputGainDB, -18},
                                 {kOvSet_MasterOutputGainDB, 18},
                                 {kOvSet_UseDeviceOptimizationFilter, 1},
                                 {kOvSet_DeviceOptimizationFilterFL, Delayed(Impulse(4096), 4095)}};
    const Settings voice = {{kOvSet_NoiseGateState, 0}, {kOvSet_CaptureCompressorState, 0}};
    const struct {
        EClientType type;
        Settings settings;
        SettingId state;
        double hz;
    } cases[] = {
        // A late gain takes back what is added earlier, or the other way round.
        {Render, bass, kOvSet_BassBoostState, 93.75},
        {Render, clarity, kOvSet_ClarityState, 1500},
        {Render, volume, kOvSet_OrvaneRenderState, 1500},
        {RenderGlobal, correction, kOvSet_OrvaneRenderState, 1500},
        {Capture, voice, kOvSet_AmbientNRState, 1500},
        // A switch that has nothing to do with a filter leaves it ringing.
        {Render, bass, kOvSet_VUMeterState, 93.75},
    };
    for (const auto& effect : cases) {
        CTestStream stream({effect.type}, effect.settings);
        const Channels tone(2, Sine((effect.type == Capture ? 150 : 30) * kBlock, effect.hz, 48000, 0.01));
        double before = Peak(Tail(stream.Run(tone)[0], kMeasured));
        for (int turn = 0; turn < 2; ++turn) {
            stream.Change({{effect.state, !Read<bool>(stream.Source(), effect.state)}});
            const Signal output = stream.Run(tone)[0];
            const double after = Peak(Tail(output, kMeasured));
            EXPECT_LT(ToDb(Peak(output) / std::max(before, after)), 1.5) << effect.state << ", turn " << turn;
            before = after;
        }
    }
}

TEST_F(Switches, AFilterBeyondTheStreamsBandLeavesItsUnitFlat)
{
    CTestStream bass({.rate = 16000}, {{kOvSet_BassBoostState, 1}, {kOvSet_BassBoostGainDB, 12}});
    bass.Change({{kOvSet_BassBoostFrequencyHz, 8000}});
    EXPECT_NEAR(bass.GainsDb(80, {0}, -30, 0.3)[0], 0, 0.1);
}

using SharedSettings = CClientFixture;

TEST_F(SharedSettings, ReachEveryControllerWhicheverReadsThemFirst)
{
    const std::tuple<EClientType, Settings, Settings> cases[] = {
        {Render, {}, {{kOvSet_HpVirtualSurroundState, 1}, {kOvSet_StereoWideningState, 0}}},
        {Render, {}, {{kOvSet_OrvaneRenderState, 1}, {kOvSet_StereoWideningState, 0}, {kOvSet_ReverbState, 1}}},
        {Capture, {{kOvSet_AmbientNRLevel, 0.2}}, {{kOvSet_NoiseGateState, 0}, {kOvSet_NoiseGateAutoThreshold, 1}}},
        {RenderCommunication,
         {{kOvSet_CommunicationAmbientNRLevel, 0.2}},
         {{kOvSet_CommunicationCompressorLevel, 1}, {kOvSet_CommunicationNoiseGateAutoThreshold, 0}}},
    };
    for (const auto& [type, initial, changes] : cases) {
        CTestStream stream({type}, initial);
        stream.Change(changes);
        CTestStream opened({type}, initial + changes);
        EXPECT_EQ(Configuration(stream), Configuration(opened)) << changes.back().id;
    }
}

TEST_F(SharedSettings, AValueOfTheWrongTypeIsMadeUpForOnceItIsPutRight)
{
    const Settings settings = {{kOvSet_CompressorState, 1},   {kOvSet_HpVirtualSurroundState, 1},
                               {kOvSet_ClarityState, 1},      {kOvSet_ReverbState, 1},
                               {kOvSet_GainDBFrontRight, -3}, {kOvSet_EQState, 1}};
    CTestStream opened({}, settings);
    for (const SettingId id : {kOvSet_OrvaneRenderState, kOvSet_CompressorFreq1, kOvSet_GainDBFrontLeft,
                               kOvSet_ClarityVoiceGainDB, kOvSet_StereoWideningState, kOvSet_ReverbDelaySec,
                               kOvSet_ChannelPositionCenter51, kOvSet_SonicMapperBarCount}) {
        const std::string name = Common::WideToUtf8(Describe(id).name);
        CTestStream stream;
        stream.Write(settings);
        stream.Key().SetText(name, "nonsense");
        ASSERT_OK(stream.Client().Init());
        stream.Lock({});
        stream.Drain();

        ASSERT_OK(stream.Source().WriteValue(id, Describe(id).type, Describe(id).defaultValue));
        stream.Drain();
        EXPECT_EQ(Configuration(stream), Configuration(opened)) << name;
    }
}

} // namespace
} // namespace Testing
