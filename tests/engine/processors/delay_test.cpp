/*
 * Checks the delay and the click suppressor by comparing their output with the input shifted by a
 * known number of frames, one block of which is the engine's own latency. The suppressor is also
 * played with constant ones while a channel joins, so that the output is the gain curve itself.
 * The last test collects the settings and formats that are refused, at construction or when
 * settings are written.
 */
#include "engine/processors/routing/click_suppressor.h"
#include "engine/processors/routing/delay.h"
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2::SBP {
namespace {

using namespace Testing;

constexpr std::size_t kBlock = 512;

TEST(Delay, DelaysByItsSettingOrBypassedByItsMaximum)
{
    const Delay::StaticSettings statics{.maxDelay = SBPPeriod::Seconds(0.1f), .defaultDelay = SBPPeriod::Samples(3)};
    const CTestEngine engine(OneUnit(EProcessorKind::Delay, &statics));
    const Channels input = NoiseChannels(2, 20000);
    EXPECT_EQ(engine.Run(input)[1], Delayed(input[1], kBlock + 3));

    ASSERT_OK(engine.Unit().SetGain(0.5f));
    // These lie on both sides of a block's edge, several blocks back, and at the maximum: 0.1 s is
    // 4800 frames at 48000 Hz. Halving a float is exact here, so the samples can be compared for
    // equality.
    for (const int frames : {0, 511, 512, 1500, 4800}) {
        engine->Flush();
        ASSERT_OK(engine.Unit().WriteUserSettings(Delay::UserSettings{SBPPeriod::Samples(frames)}));
        EXPECT_EQ(engine.Run(input)[1], Delayed(input[1], kBlock + frames, 0.5)) << frames;
    }

    engine->Flush();
    ASSERT_OK(engine.Unit().WriteUserSettings(Delay::UserSettings{}));
    // Bypassed, the unit ignores both its delay setting and its gain of 0.5: the input comes back
    // at full level, 4800 frames late.
    ASSERT_OK(engine.Unit().Bypass(true));
    EXPECT_EQ(engine.Run(input)[1], Delayed(input[1], kBlock + 4800));
}

TEST(ClickSuppressor, DelaysByItsFadeLength)
{
    const ClickSuppressor::StaticSettings longFade{.fadePeriod = SBPPeriod::Samples(2000)};
    // Each case gives static settings, rate, block and the fade expected. With no settings 48000
    // Hz gives 240 frames, or 5 ms, while 2000 Hz gives 16, where 5 ms would be 10. A fade of 2000
    // frames is cut to 1024 in blocks of 4096, and to half the block in blocks of 64.
    const std::tuple<const void*, std::uint32_t, std::uint32_t, std::size_t> cases[] = {{nullptr, 48000, 512, 240},
                                                                                        {nullptr, 2000, 512, 16},
                                                                                        {&longFade, 48000, 4096, 1024},
                                                                                        {&longFade, 48000, 64, 32}};
    const Signal input = Noise(10000, 1);
    for (const auto& [statics, rate, block, fade] : cases) {
        const CTestEngine engine(OneUnit(EProcessorKind::ClickSuppressor, statics), {0x1, 0x1, rate, block});
        EXPECT_EQ(engine.Run({input})[0], Delayed(input, block + fade));
    }
}

TEST(ClickSuppressor, FadesOutAndInWhenAChannelJoins)
{
    constexpr std::size_t kFade = 240;
    CDeclaratorBuilder graph(u"graph");
    graph.Stage(u"gate").Section(u"gate", EProcessorKind::PassThrough).Unit(u"left", 0x1).Unit(u"right", 0x2);
    const CTestEngine engine(AddUnit(graph, u"unit", EProcessorKind::ClickSuppressor));
    auto& left = engine.Find<CSectionUnit>(u"gate/gate/left");

    const Channels steady(2, Signal(2 * kBlock, 1));
    // The first run settles with the left unit out of use, so the join falls at the start of the
    // second.
    ASSERT_OK(left.SetEnabled(false));
    engine.Run(steady);
    ASSERT_OK(left.SetEnabled(true));
    const Channels output = engine.Run(steady);

    // The gain falls from 1 at frame 0 through 0.5 at frame 120 to 0 at frame 240, and is back at
    // 1 by frame 480. The right channel dips as well, though its unit stayed in use throughout.
    Signal dip = steady[0];
    for (std::size_t i = 0; i < 2 * kFade; ++i)
        dip[i] = static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / kFade));
    EXPECT_LT(ErrorDb(output[1], dip), -120);

    // The unit that joins rises from silence across its first block, behind the fade.
    for (std::size_t i = 0; i < dip.size(); ++i) {
        // The rise starts at the bottom of the dip: t is 1/512 at frame 240, 0.5 at frame 495 and
        // 1 from frame 751. It multiplies the dip, which is itself still rising until frame 480.
        const double t = i < kFade ? 0 : std::min(1.0, static_cast<double>(i - kFade + 1) / kBlock);
        dip[i] *= static_cast<float>(t * t * (3 - 2 * t));
    }
    EXPECT_LT(ErrorDb(output[0], dip), -120);
}

TEST(DelayKinds, RefuseWhatTheyCannotRun)
{
    const SBPPeriod overZero = SBPPeriod::Ratio(SBPPeriod::EUnit::Samples, 5, 0);
    const Delay::StaticSettings endless{.maxDelay = overZero};
    // The maximum is valid here, so that the default is what gets refused.
    const Delay::StaticSettings endlessDefault{.maxDelay = SBPPeriod::Samples(9), .defaultDelay = overZero};
    const ClickSuppressor::StaticSettings endlessFade{.fadePeriod = overZero};
    const std::tuple<EProcessorKind, const void*, std::uint32_t, std::string> cases[] = {
        {EProcessorKind::Delay, nullptr, 512, "Static settings missing for Delay block processor"},
        {EProcessorKind::ClickSuppressor, nullptr, 16, "Click suppressor does not support such block size"},
        {EProcessorKind::Delay, &endless, 512, "maxDelay is a ratio with a denominator of 0"},
        {EProcessorKind::Delay, &endlessDefault, 512, "defaultDelay is a ratio with a denominator of 0"},
        {EProcessorKind::ClickSuppressor, &endlessFade, 512, "fadePeriod is a ratio with a denominator of 0"},
    };
    CLogCapture log;
    for (const auto& [kind, statics, blockFrames, message] : cases)
        EXPECT_TRUE(log.Reported(CTestEngine(OneUnit(kind, statics), {.blockFrames = blockFrames}).Status(),
                                 Result::InvalidParameter, message));

    // This engine has to start, so that the refusal comes from writing the setting.
    const Delay::StaticSettings statics{.maxDelay = SBPPeriod::Samples(9)};
    const CTestEngine engine(OneUnit(EProcessorKind::Delay, &statics));
    EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(Delay::UserSettings{overZero}), Result::InvalidParameter,
                             "Validate: delay is a ratio with a denominator of 0"));
}

} // namespace
} // namespace OrvaneXPE2::SBP
