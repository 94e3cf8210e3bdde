/*
 * Tests four dynamics kinds: Compressor, MBCompressor, VBBCompressor and VirtualBassBoost.
 * ExpectDynamics is the core for the two wideband ones: it computes a gain per block from the
 * overlapping frames, limits it, overlap-adds the result and compares the engine's output with
 * that. Callers supply how a frame is changed and how its level is measured. Other helpers need no
 * model: one checks a ceiling under constant change, another compares a mistreated engine with a
 * spared one. MBCompressor is checked here for silence, recovery and refusals, not against a
 * model.
 */
#include "engine/processors/dynamics/mb_compressor.h"
#include "engine/processors/dynamics/vbb_compressor.h"
#include "engine/processors/dynamics/virtual_bass_boost.h"
#include "engine/processors/filters/biquad.h"
#include "tests/engine/processors/compressor_model.h"
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2::SBP {
namespace {

using namespace Testing;
using namespace CompressorModel;

// WorstErrorDb skips two blocks and then takes eight at a time, so 2 + 9 * 8 leaves no remainder.
// The staircase repeats after 56 blocks, so its jump back to the loudest step is covered too.
constexpr std::size_t kBlocks = 74;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

constexpr CurveSettings kCurve{-18, -28, 0.4f, 0.03f, 0.2f};
constexpr Compressor::NoiseGateSettings kGate{-45, 0.02f, 0.06f, -30};

/// What both wideband kinds do with the frames that `frameOf` gives, at the level that `powerOf` finds in a block.
template <class Settings, class FrameOf, class PowerOf>
void ExpectDynamics(EProcessorKind kind, const Settings& settings, const Channels& input, FrameOf frameOf,
                    PowerOf powerOf)
{
    constexpr float kUnitGain = 1.5f;
    std::vector<Samples> expected(input.size(), Samples(input[0].size()));
    double gain = 1, heldPeak = 0;
    for (std::size_t block = 0; block < kBlocks; ++block) {
        std::vector<Samples> frames;
        double power = 0, peak = 0;
        for (std::size_t channel = 0; channel < input.size(); ++channel) {
            frames.push_back(frameOf(Frame(Widened(input[channel]), block)));
            // Powers add up over the channels and the peak is the highest of them, so one gain
            // serves all channels.
            power += powerOf(frames.back(), channel, block);
            peak = std::max(peak, Peak(Narrowed(frames.back())));
        }
        gain = NextGain(gain, power, settings.compressor, settings.noiseGate);
        // The exchange hands back the previous frame's peak while storing this one, so a peak
        // counts for two frames. With a ceiling of 0.5 and peaks of 2 and then 1, the second limit
        // is still 0.5 / 2 = 0.25.
        const double limit = settings.limiter.fLinLevel / std::max(peak, std::exchange(heldPeak, peak));
        // A limit of zero comes from a level of zero, which means no limiter. Otherwise the limit
        // applies after the unit gain, so that gain cannot lift the output over the ceiling.
        for (std::size_t channel = 0; channel < input.size(); ++channel)
            OverlapAdd(frames[channel], limit == 0 ? gain * kUnitGain : std::min(gain * kUnitGain, limit), block,
                       expected[channel]);
    }

    const CTestEngine engine(OneUnit(kind));
    ASSERT_OK(engine.Unit().WriteUserSettings(settings));
    ASSERT_OK(engine.Unit().SetGain(kUnitGain));
    const Channels output = engine.Run(input);
    for (std::size_t channel = 0; channel < input.size(); ++channel)
        EXPECT_LT(WorstErrorDb(output[channel], expected[channel]), -80);
}

TEST(Compressor, GatesCompressesAndLimitsLikeItsModel)
{
    const Compressor::UserSettings cases[] = {{}, {{kCurve}, kGate, {0.5f}}, {{kCurve, true}, {}, {0}}, {{}, kGate}};
    for (const Compressor::UserSettings& settings : cases) {
        // The squares of the window add up to kWindowEnergy, so a steady signal gives its own mean
        // square. The 2 is the number of channels, for a level averaged over them instead of
        // summed.
        const auto powerOf = [&](const Samples& frame, std::size_t, std::size_t) {
            return Energy(Windowed(frame)) / kWindowEnergy / (settings.compressor.bChanAvgLevel ? 2 : 1);
        };
        ExpectDynamics(EProcessorKind::Compressor, settings, Staircase(2, kBlocks), std::identity(), powerOf);
    }
}

TEST(Compressor, WeightsItsLevelWithThePublishedKFilter)
{
    // Keeps the taps in double precision. They belong to 48 kHz; another rate would need other
    // taps.
    struct Taps {
        double b0, b1, b2, a0, a1, a2;
    };
    constexpr Taps kShelf{1.53512485958697,  -2.69169618940638, 1.19839281085285, 1,
                          -1.69065929318241, 0.73248077421585};
    constexpr Taps kHighPass{1, -2, 1, 1, -1.99004745483398, 0.99007225036621};

    // The filter hears frame after frame.
    std::array<Samples, 2> heard;
    // Keeps state, so it must be called once per channel for each block, in order, as
    // ExpectDynamics does. Consecutive frames share a block, so the filter hears blocks 0, 1, 1,
    // 2, 2, 3 and not the plain signal.
    const auto powerOf = [&](const Samples& frame, std::size_t channel, std::size_t block) {
        heard[channel].insert(heard[channel].end(), frame.begin(), frame.end());
        // Each frame appends two blocks to what was heard, so the newest one ends at index 2 *
        // block + 1: after block 3 it is made of blocks 6 and 7. The level then takes the first
        // half of the windowed frame alone.
        const Samples weighted = Windowed(Frame(Filtered(Filtered(heard[channel], kShelf), kHighPass), 2 * block + 1));
        return Energy(std::span(weighted).first(kBlock)) / kWindowEnergy;
    };
    const std::size_t frames = kBlocks * kBlock;
    ExpectDynamics(EProcessorKind::Compressor, Compressor::UserSettings{{kCurve}, {}, {}, true},
                   {Sine(frames, 70, 48000), Noise(frames, 1, 0.25f)}, std::identity(), powerOf);
}

TEST(Compressor, IsAnExactDelayByDefaultAndThroughBypassSwitches)
{
    const CTestEngine engine(OneUnit(EProcessorKind::Compressor), {0x1, 0x1});
    const Signal input = Noise(12 * kBlock, 1, 0.99f);
    Signal output;
    for (std::size_t piece = 0; piece < 3; ++piece) {
        // Bypasses the middle piece alone. The delay must be the same two blocks either way, one
        // from the engine and one from the overlap, or the pieces would not join; the exact
        // comparison below allows no rounding.
        ASSERT_OK(engine.Unit().Bypass(piece == 1));
        const auto start = input.begin() + static_cast<std::ptrdiff_t>(piece * 4 * kBlock);
        std::ranges::copy(engine.Run({Signal(start, start + 4 * kBlock)})[0], std::back_inserter(output));
    }
    EXPECT_EQ(output, Delayed(input, 2 * kBlock));
}

TEST(Compressor, SettlesOnItsCurveAtAnyFormat)
{
    for (const StreamFormat format : {StreamFormat{0x1, 0x1, 16000, 64}, StreamFormat{0x1, 0x1, 96000, 1024}}) {
        const CTestEngine engine(OneUnit(EProcessorKind::Compressor), format);
        ASSERT_OK(engine.Unit().WriteUserSettings(Compressor::UserSettings{{{.fRatio = 0.25f}}}));
        const Signal output =
            engine.Run({Sine(format.rate / 2, 1000, format.rate, std::sqrt(2 * std::pow(10, -0.9)))})[0];
        // The amplitude gives a mean square of 10^-0.9, or -9 dB. That is 12 dB above the
        // reference of -21 dB, and a ratio of 0.25 keeps 3 of them, so the output settles at -18
        // dB. The last tenth of a second holds 100 whole cycles.
        EXPECT_NEAR(RmsDb(std::span(output).last(format.rate / 10)), -21 + (21 - 9) * 0.25, 0.02);
    }
}

template <class Settings>
void ExpectCeilingHolds(EProcessorKind kind)
{
    const CTestEngine engine(OneUnit(kind));
    Settings settings;
    const Channels loud = Staircase(3, 2);
    std::size_t channels = 2;
    // The changes come every 2, 3, 4, 5 and 11 steps, so they keep meeting in new combinations.
    for (int step = 0; step < 120; ++step) {
        if (step % 3 == 0) {
            settings.limiter.fLinLevel = 0.9f / static_cast<float>(1 + step % 7);
            ASSERT_OK(engine.Unit().WriteUserSettings(settings));
        }
        if (step % 5 == 0) {
            // Switches between two and three channels, starting with three at step 0.
            channels = 5 - channels;
            ASSERT_OK(engine->ChangeChannelMasks(Bit(channels) - 1, Bit(channels) - 1));
        }
        const bool bypassed = step % 11 == 10;
        ASSERT_OK(engine.Unit().Bypass(bypassed));
        // A negative gain is below any positive limit, so a plain minimum would let -30 through;
        // the magnitude has to be limited.
        ASSERT_OK(engine.Unit().SetGain(step % 4 == 0 ? -30 : static_cast<float>(step)));

        Channels input;
        for (std::size_t channel = 0; channel < channels; ++channel)
            input.push_back(step % 2 == 0 ? Signal(2 * kBlock, 0.03f * static_cast<float>(step)) : loud[channel]);
        for (const Signal& output : engine.Run(input))
            EXPECT_TRUE(bypassed || Peak(output) <= settings.limiter.fLinLevel) << step << ": " << Peak(output);
    }
}

TEST(Limiters, HoldTheCeilingThroughChangesOfSettingsGainLayoutAndBypass)
{
    ExpectCeilingHolds<Compressor::UserSettings>(EProcessorKind::Compressor);
    ExpectCeilingHolds<VBBCompressor::UserSettings>(EProcessorKind::VBBCompressor);
}

TEST(Compressors, FallSilentAtAUnitGainOfZero)
{
    for (const EProcessorKind kind : {EProcessorKind::Compressor, EProcessorKind::MBCompressor,
                                      EProcessorKind::VBBCompressor, EProcessorKind::VirtualBassBoost}) {
        const CTestEngine engine(OneUnit(kind));
        engine.Run(NoiseChannels(2, 4 * kBlock));
        ASSERT_OK(engine.Unit().SetGain(0));
        const Channels output = engine.Run(NoiseChannels(2, 4 * kBlock));
        for (const Signal& channel : output) // after the block that fades out
            EXPECT_EQ(Peak(std::span(channel).last(2 * kBlock)), 0) << static_cast<int>(kind);
    }
}

template <class Settings>
void ExpectRecovery(EProcessorKind kind, const Settings& sane, const Settings& absurd)
{
    const CTestEngine abused(OneUnit(kind)), spared(OneUnit(kind));
    // Sane settings and a gain of 1 come last, so both engines end up configured alike. Silence
    // under an infinite gain is in the list because infinity times zero is NaN, and a smoothed
    // value that becomes NaN stays so.
    for (const Settings& settings : {absurd, sane}) {
        ASSERT_OK(abused.Unit().WriteUserSettings(settings));
        for (const float gain : {kInfinity, 1.0f}) {
            ASSERT_OK(abused.Unit().SetGain(gain));
            for (const float amplitude : {1e38f, 0.0f, 1e30f})
                abused.Run(NoiseChannels(2, 3 * kBlock, amplitude));
        }
    }
    ASSERT_OK(spared.Unit().WriteUserSettings(sane));
    const Channels input = NoiseChannels(2, 200 * kBlock);
    const Signal actual = abused.Run(input)[0], expected = spared.Run(input)[0];
    // Only the last of 200 blocks is compared, which gives the smoothed gains about two seconds to
    // meet again.
    EXPECT_LT(ErrorDb(std::span(actual).last(kBlock), std::span(expected).last(kBlock)), -80);
}

TEST(Compressors, RecoverFromAbsurdSamplesAndSettings)
{
    // The write has to accept these values: NaN is refused in the ratio and the times, but not
    // here in a level. Times of zero make the gain jump to its target at once.
    constexpr CurveSettings kAbsurd{kInfinity, kNaN, 1e30f, 0, 0};
    constexpr Compressor::NoiseGateSettings kAbsurdGate{-45, 0, 0, 1e30f};
    ExpectRecovery<Compressor::UserSettings>(EProcessorKind::Compressor, {{kCurve}, kGate, {}, true},
                                             {{kAbsurd}, kAbsurdGate, {}, true});
    ExpectRecovery<VBBCompressor::UserSettings>(EProcessorKind::VBBCompressor, {{}, {kCurve}},
                                                {{1e30f, -kInfinity}, {kAbsurd}, {kAbsurdGate}});
    // The three bounds between the four bands are as extreme as the checks allow, above zero and
    // rising.
    ExpectRecovery<MBCompressor::UserSettings>(
        EProcessorKind::MBCompressor, {4, {{{kCurve}, {kCurve}}}},
        {4, {{{kAbsurd}, {kCurve, kInfinity, kInfinity}}}, {1e-30f, 1, kInfinity}});
}

/// The frame through the series of (1 - e^-y) / (1 - e^-1), at `scale` times its level.
Samples Bent(Samples frame, double scale)
{
    for (double& sample : frame) {
        const double y = sample * scale;
        double power = 1, z = 0;
        // Multiplies in one more y per term, so the first is 1.582 * y. For y = 1 the seven terms
        // give 1.0001, for y = -1 they give -2.7183: the curve treats the two signs differently.
        for (const double coefficient : {1.582, -0.791, 0.2637, -0.0659, 0.0132, -0.0022, 0.0003})
            z += coefficient * (power *= y);
        sample = z / scale;
    }
    return frame;
}

double UnwindowedPower(const Samples& frame, std::size_t /*channel*/, std::size_t /*block*/)
{
    // Divides by two channels of 2 * kBlock samples, so the sum over both channels is their
    // average mean square. It fits two-channel input alone.
    return Energy(frame) / (4 * kBlock);
}

TEST(VBBCompressor, BendsNormalisedFramesLikeItsModel)
{
    const VBBCompressor::UserSettings cases[] = {{}, {{-6, -30}, {kCurve}, {kGate}, {0.5f}}};
    for (const VBBCompressor::UserSettings& settings : cases) {
        const auto bent = [&](const Samples& frame) {
            // Brings the frame's RMS level to fNormdB before bending. The lower bound of 2^-23,
            // about -69 dB, keeps a silent frame from dividing by zero.
            const double scale =
                std::pow(10, settings.vbb.fNormdB / 20) / std::sqrt(std::max(Energy(frame) / (2 * kBlock), 0x1p-23));
            // A frame that would need more boost than the floor allows is bent as it is. With -6
            // and -30, a frame at -20 dB is raised by 14 dB, but one at -40 dB would need 34 and
            // stays at a scale of 1.
            return Bent(frame, ToDb(scale) > -settings.vbb.fFloordB ? 1 : scale);
        };
        ExpectDynamics(EProcessorKind::VBBCompressor, settings, Staircase(2, kBlocks), bent, UnwindowedPower);
    }
}

TEST(VBBCompressor, BendsFramesAsTheyAreForANormalLevelThatIsNoNumber)
{
    // The second level is beyond any float, and no frame is too quiet for it.
    for (const VBBCompressor::VBBSettings vbb : {VBBCompressor::VBBSettings{kNaN, -60}, {1e30f, -1000}}) {
        // Comparisons with NaN are false, so the floor test alone would not catch a NaN scale.
        ExpectDynamics(
            EProcessorKind::VBBCompressor, VBBCompressor::UserSettings{vbb, {kCurve}}, Staircase(2, kBlocks),
            [](const Samples& frame) { return Bent(frame, 1); }, UnwindowedPower);
    }
}

TEST(VBBCompressor, FadesInFromTheBypassedSignal)
{
    const CTestEngine engine(OneUnit(EProcessorKind::VBBCompressor), {0x1, 0x1});
    const Channels steady = {Signal(4 * kBlock, 0.25f)};
    ASSERT_OK(engine.Unit().Bypass(true));
    engine.Run(steady);
    ASSERT_OK(engine.Unit().Bypass(false));
    const Signal output = engine.Run(steady)[0];
    // The first sample is still the bypassed one. From there the output may rise to its final
    // value but not dip, as it would if the unit came back with an empty history.
    EXPECT_EQ(output.front(), 0.25f);
    EXPECT_NEAR(std::ranges::min(output), 0.25, 1e-6);
    EXPECT_NEAR(Peak(output), output.back(), 1e-6);
}

TEST(VirtualBassBoost, FollowsItsExponential)
{
    const Signal input = Noise(4 * kBlock, 1);
    for (const VirtualBassBoost::UserSettings settings :
         {VirtualBassBoost::UserSettings{}, {0.5f, 0.4f}, {2, 1.0001f}}) {
        const CTestEngine engine(OneUnit(EProcessorKind::VirtualBassBoost), {0x1, 0x1});
        ASSERT_OK(engine.Unit().WriteUserSettings(settings));
        ASSERT_OK(engine.Unit().SetGain(0.5f));

        // The curve takes -fA to 0 and fA to 1. With 2 and 1.0001 the two ends differ by just
        // 0.0004, so subtracting powers rounded to float would miss the -120 dB asked for below.
        const double base = settings.fB, low = std::pow(base, -settings.fA), high = std::pow(base, settings.fA);
        Samples expected = Widened(input);
        for (double& sample : expected)
            sample = (std::pow(base, sample) - low) / (high - low);
        EXPECT_LT(ErrorDb(engine.Run({input})[0], Delayed(Narrowed(expected), kBlock, 0.5)), -120);
    }
}

template <class Settings>
void ExpectRefused(EProcessorKind kind, std::initializer_list<std::pair<Settings, std::string>> cases)
{
    CLogCapture log;
    const CTestEngine engine(OneUnit(kind));
    for (const auto& [settings, message] : cases)
        EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(settings), Result::InvalidParameter, message));
}

TEST(Compressors, RefuseBadSettings)
{
    const std::string curve = "Invalid Compressor settings", bounds = "Invalid frequency bounds",
                      bass = "Invalid VirtualBassBoost settings";
    ExpectRefused<Compressor::UserSettings>(EProcessorKind::Compressor,
                                            {{{{{.fRatio = -0.1f}}}, curve},
                                             {{{{.fRelease = kNaN}}}, curve},
                                             {{{{.fRatio = kNaN}}}, curve},
                                             {{.noiseGate = {.fAttack = -1}}, "Invalid Noise Gate settings"},
                                             {{.noiseGate = {.fRelease = kNaN}}, "Invalid Noise Gate settings"},
                                             {{.limiter = {kNaN}}, "Invalid Limiter settings"}});
    ExpectRefused<VBBCompressor::UserSettings>(EProcessorKind::VBBCompressor,
                                               {{{.limiter = {-1}}, "Invalid Limiter settings"},
                                                {{.compressor = {{.fAttack = kNaN}}}, curve},
                                                {{.noiseGate = {{.fAttack = kNaN}}}, "Invalid Noise Gate settings"}});
    ExpectRefused<MBCompressor::UserSettings>(EProcessorKind::MBCompressor, {{{0}, "Invalid number of bands"},
                                                                             {{9}, "Invalid number of bands"},
                                                                             {{2, {{{}, {{.fAttack = -1}}}}}, curve},
                                                                             {{1, {{{{}, 1, 0}}}}, curve},
                                                                             {{1, {{{{}, kNaN, 1}}}}, curve},
                                                                             {{3, {}, {500, 400}}, bounds},
                                                                             {{2, {}, {0}}, bounds},
                                                                             {{2, {}, {kNaN}}, bounds}});
    // An fA of 0 or an fB of 1 makes both ends of the curve equal, which would leave a division by
    // zero.
    ExpectRefused<VirtualBassBoost::UserSettings>(
        EProcessorKind::VirtualBassBoost,
        {{{0, 2}, bass}, {{kNaN, 2}, bass}, {{1, -1}, bass}, {{1, kNaN}, bass}, {{1, 1}, bass}});
}

TEST(OneToOneKinds, RefuseMoreInputsThanOutputs)
{
    CLogCapture log;
    const BiQuad::StaticSettings oneSection;
    const std::pair<EProcessorKind, std::string> kinds[] = {{EProcessorKind::BiQuad, "BiQuad"},
                                                            {EProcessorKind::Equalizer, "Equalizer"},
                                                            {EProcessorKind::Compressor, "Compressor"},
                                                            {EProcessorKind::MBCompressor, "MBCompressor"},
                                                            {EProcessorKind::VBBCompressor, "VBBCompressor"},
                                                            {EProcessorKind::VirtualBassBoost, "VirtualBassBoost"}};
    for (const auto& [kind, name] : kinds) {
        CDeclaratorBuilder graph(u"graph");
        // Two inputs with one output leave an input without a channel of its own. BiQuad gets
        // valid static settings, since without them it would be refused for that reason and with
        // another message.
        graph.Stage(u"unit")
            .Section(u"unit", kind)
            .Unit(u"unit", 0x3, 0x1, kind == EProcessorKind::BiQuad ? &oneSection : nullptr);
        EXPECT_TRUE(log.Reported(CTestEngine(graph).Status(), Result::InvalidParameter,
                                 "incompatible with " + name + " block"));
    }
}

} // namespace
} // namespace OrvaneXPE2::SBP
