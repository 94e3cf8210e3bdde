/*
 * Runs the two metering kinds on known signals and compares what their callbacks report with
 * values worked out from the input. `Meter` and `Detector` each own an engine whose callback
 * context is a vector of reports; the tests run some input, then read the vector, which is cleared
 * before reports are gathered anew. A block is processed only when the next one begins, which is
 * why many inputs are one frame longer than a whole number of blocks.
 */
#include "engine/processors/analysers/channel_detector.h"
#include "engine/processors/analysers/vu_meter.h"
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2::SBP {
namespace {

using namespace Testing;

constexpr std::size_t kBlock = 512;

/// Stereo is passed round the analyser, so that the graph has an output.
CDeclaratorBuilder Analysing(EProcessorKind kind, const void* statics, ChannelMask inputs = ANY_INPUT)
{
    return CDeclaratorBuilder(u"graph").Stage(u"unit", 0x3).Section(u"unit", kind).Unit(u"unit", inputs, 0, statics);
}

struct Reading {
    std::array<float, 3> peaksDb{};
    std::array<float, 3> meansDb{};
};

struct Meter {
    explicit Meter(float minLevelDb = -90)
        : statics{.levelCallback = Collect, .fMinLeveldB = minLevelDb, .defaultUpdatePeriod = SBPPeriod::Samples(100)},
          engine(Analysing(EProcessorKind::VUMeter, &statics, 0x7), {}, &readings)
    {
        readings.reserve(100);
    }

    static void Collect(void* context, std::span<const float> peaksDb, std::span<const float> meansDb)
    {
        Reading& reading = static_cast<std::vector<Reading>*>(context)->emplace_back();
        // The arrays hold three values, so a wrong count has to end the callback before the
        // copies.
        ASSERT_EQ(peaksDb.size(), reading.peaksDb.size());
        std::ranges::copy(peaksDb, reading.peaksDb.begin());
        std::ranges::copy(meansDb, reading.meansDb.begin());
    }

    std::size_t CountReadings(std::size_t blocks)
    {
        readings.clear();
        engine.Run(NoiseChannels(2, blocks * kBlock));
        return readings.size();
    }

    // The engine is given the addresses of `readings` and `statics`, so it is declared last: built
    // after them and destroyed before them.
    std::vector<Reading> readings;
    VUMeter::StaticSettings statics;
    CTestEngine engine;
};

TEST(VUMeter, ReportsThePeakAndMeanOfEachPeriodAcrossBlocks)
{
    Meter meter;
    // Four blocks are 2048 frames, hence 20 periods of 100; the extra frame sets off the fourth
    // block. Period 5, frames 500 to 599, spans the block edge at 512.
    const Channels input = {Noise(4 * kBlock + 1, 1, 1), Sine(4 * kBlock + 1, 130, 48000, 0.01)};
    EXPECT_EQ(meter.engine.Run(input)[0], Delayed(input[0], kBlock));

    ASSERT_EQ(meter.readings.size(), 20u);
    for (std::size_t period = 0; period < 20; ++period) {
        const Reading& reading = meter.readings[period];
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const auto samples = std::span(input[channel]).subspan(100 * period, 100);
            EXPECT_NEAR(reading.peaksDb[channel], ToDb(Peak(samples)), 1e-3);
            EXPECT_NEAR(reading.meansDb[channel], RmsDb(samples), 1e-3);
        }
        EXPECT_NEAR(reading.peaksDb[2], -90, 1e-3) << "the channel that the stream lacks";
    }
}

TEST(VUMeter, MeasuresANewFormatsChannelsAndPeriod)
{
    Meter meter;
    ASSERT_OK(meter.engine.Unit().WriteUserSettings(VUMeter::UserSettings{SBPPeriod::Seconds(0.01f)}));
    meter.engine.Run(NoiseChannels(2, 3 * kBlock + 1));
    ASSERT_EQ(meter.readings.size(), 3u) << "480 frames a period";
    ASSERT_OK(meter.engine->ChangeChannelMasks(0x7, 0x3));
    ASSERT_OK(meter.engine->ChangeFrequency(44100));
    ASSERT_OK(meter.engine->ChangeBlockSize(256));
    // The old format leaves 96 of its 1536 frames in an unfinished period. None of them may count
    // towards the new one, where 1792 frames give four periods.
    meter.readings.clear();

    // The period starts with the new format, and is 441 frames long.
    const Channels input = NoiseChannels(3, 7 * 256 + 1);
    meter.engine.Run(input);
    ASSERT_EQ(meter.readings.size(), 4u);
    for (std::size_t period = 0; period < 4; ++period) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const auto samples = std::span(input[channel]).subspan(441 * period, 441);
            EXPECT_NEAR(meter.readings[period].peaksDb[channel], ToDb(Peak(samples)), 1e-3);
            EXPECT_NEAR(meter.readings[period].meansDb[channel], RmsDb(samples), 1e-3);
        }
    }
}

TEST(VUMeter, ReadsFiniteLevelsAtBothExtremes)
{
    Meter meter(-1000);
    meter.engine.Run({Impulse(kBlock + 1, 1e30f), Signal(kBlock + 1)});
    ASSERT_EQ(meter.readings.size(), 5u);
    // The square of 1e30 is beyond the range of a float, whose largest value, 3.4e38, is 385.3 dB
    // as a power; the mean has to stop there instead of reading infinite.
    EXPECT_NEAR(meter.readings[0].meansDb[0], 385, 1);
    // The second period is pure silence and still reads a finite level, far above the floor of
    // -1000.
    EXPECT_NEAR(meter.readings[1].meansDb[0], -138.47, 0.01);
}

TEST(VUMeter, KeepsAWrittenPeriodOverItsDefault)
{
    Meter meter;
    // The period is written while the unit is disabled, and enabling it must not bring back the
    // default of 100 frames. At 48000 Hz 0.032 s are 1536 frames, which fit twice into the eight
    // blocks.
    ASSERT_OK(meter.engine->SetEnabledChildren(0));
    ASSERT_OK(meter.engine.Unit().WriteUserSettings(VUMeter::UserSettings{SBPPeriod::Seconds(0.032f)}));
    ASSERT_OK(meter.engine->SetEnabledChildren(1));
    EXPECT_EQ(meter.CountReadings(8), 2u);

    ASSERT_OK(meter.engine.Unit().WriteUserSettings(VUMeter::UserSettings{SBPPeriod::Samples(1)}));
    // A period of one sample yields one reading per 16 frames, so 32 in a block.
    EXPECT_EQ(meter.CountReadings(1), kBlock / 16);

    ASSERT_OK(meter.engine.Unit().Bypass(true));
    EXPECT_EQ(meter.CountReadings(1), 0u);
}

/// Watches a 7.1 stream, in which a speaker is absent after three silent blocks.
struct Detector {
    // `statics` is taken by value because `Graph` fills in its time and callback; this copy is
    // gone when the constructor ends, while the engine lives on.
    explicit Detector(ChannelDetector::StaticSettings statics = {}, ChannelMask stream = 0x63F)
        : engine(Graph(statics), {.inputs = stream}, &layouts)
    {
        layouts.reserve(10);
    }

    static CDeclaratorBuilder Graph(ChannelDetector::StaticSettings& statics)
    {
        statics.defaultZeroDetectionTime = SBPPeriod::Samples(3 * kBlock);
        statics.formatCallback = [](void* context, ChannelMask layout) {
            static_cast<std::vector<ChannelMask>*>(context)->push_back(layout);
        };
        return Analysing(EProcessorKind::ChannelDetector, &statics);
    }

    /// What is reported while only the given speakers sound.
    std::vector<ChannelMask> Play(ChannelMask speakers, std::size_t blocks = 1, float amplitude = -1e-20f)
    {
        // A block is run when the next one begins, so stay a silent frame ahead.
        const std::size_t frames = blocks * kBlock + (engine->Clock().IsFirstBlockSinceRestart() ? 1 : 0);
        Channels input;
        // The last frame is kept at zero because it already belongs to the next block, whose
        // speakers the next call decides.
        for (const std::size_t speaker : CSetBits(engine->Layout().inputs))
            input.emplace_back(frames, HasBit(speakers, speaker) ? amplitude : 0).back() = 0;
        layouts.clear();
        engine.Run(input);
        return layouts;
    }

    std::vector<ChannelMask> layouts;
    CTestEngine engine;
};

using Layouts = std::vector<ChannelMask>;

TEST(ChannelDetector, ChoosesTheFirstLayoutThatCoversTheSound)
{
    // Each case has a detector of its own, so its first block decides. Speaker 0x20 alone yields
    // 0x33, which also has its partner 0x10.
    const std::pair<ChannelMask, ChannelMask> cases[] = {{0, 0},       {0x1, 0x1},     {0x2, 0x3},   {0x4, 0x4},
                                                         {0x20, 0x33}, {0x200, 0x607}, {0xF, 0x60F}, {0x410, 0x63F}};
    for (const auto& [sounding, layout] : cases)
        EXPECT_EQ(Detector().Play(sounding), Layouts{layout}) << sounding;

    const ChannelMask table[] = {0x7, 0x3};
    const ChannelDetector::StaticSettings own{.fZeroValue = 0.1f, .pFormatTable = table, .nFormatTable = 2};
    // A level equal to the zero value is silence, and silence takes the table's first entry, 0x7.
    EXPECT_EQ(Detector(own).Play(0x8, 1, 0.1f), Layouts{0x7});
    EXPECT_EQ(Detector(own).Play(0x10, 1, 0.11f), Layouts{0x30}) << "no entry covers the pair";
    EXPECT_EQ(Detector({}, 0x100003).Play(0x100000), Layouts{0x100000}) << "a speaker without a name";
}

TEST(ChannelDetector, DropsASpeakerAfterItsSilenceAndTakesItBackAtOnce)
{
    Detector detector;
    EXPECT_EQ(detector.Play(0x3, 2), Layouts{0x3});
    // Two silent blocks are fewer than three, so 0x2 still counts; the next block drops it.
    EXPECT_EQ(detector.Play(0x1, 2), Layouts{});
    EXPECT_EQ(detector.Play(0x1), Layouts{0x1});
    EXPECT_EQ(detector.Play(0x1, 9), Layouts{});

    ASSERT_OK(detector.engine.Unit().WriteUserSettings(ChannelDetector::UserSettings{SBPPeriod::Samples(5 * kBlock)}));
    EXPECT_EQ(detector.Play(0x1), Layouts{}) << "it has been silent for longer than that too";
    // 0x2 counts again from its first sounding block, and the layout 0x3 is reported once, not for
    // each of the four blocks.
    EXPECT_EQ(detector.Play(0x2, 4), Layouts{0x3});

    ASSERT_OK(detector.engine->ChangeFrequency(44100));
    // The new rate discards what was heard before: silence is reported at once, without a wait of
    // five blocks.
    EXPECT_EQ(detector.Play(0), Layouts{0});
}

TEST(Meters, RefuseWhatTheyCannotRun)
{
    // A NaN fails every ordered comparison, so the checks have to accept only good values rather
    // than look for bad ones.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const VUMeter::StaticSettings noCallback{.fMinLeveldB = -90};
    const VUMeter::StaticSettings noFloor{.levelCallback = Meter::Collect, .fMinLeveldB = nan};
    const ChannelDetector::StaticSettings noTime;
    const ChannelDetector::StaticSettings noZero{.defaultZeroDetectionTime = SBPPeriod::Seconds(1), .fZeroValue = nan};
    using enum EProcessorKind;
    const std::tuple<EProcessorKind, const void*, std::string> cases[] = {
        {VUMeter, nullptr, "Static settings missing for VUMeter"},
        {VUMeter, &noCallback, "No VUMeter callback"},
        {VUMeter, &noFloor, "Min dB value must be negative"},
        {ChannelDetector, nullptr, "Static settings missing for ChannelDetector"},
        {ChannelDetector, &noTime, "Incorrect zero detection time"},
        {ChannelDetector, &noZero, "Incorrect zero value"}};

    CLogCapture log;
    for (const auto& [kind, statics, text] : cases)
        EXPECT_TRUE(log.Reported(CTestEngine(Analysing(kind, statics)).Status(), Result::InvalidParameter, text));
    EXPECT_TRUE(log.Reported(Detector().engine.Unit().WriteUserSettings(ChannelDetector::UserSettings{}),
                             Result::InvalidParameter, "Signal layout incompatible with specs"));
}

} // namespace
} // namespace OrvaneXPE2::SBP
