/*
 * Runs two upmixers between a windowed transform and its inverse, and holds their output against a
 * model of the same arithmetic in double precision. Upmixer builds the three-stage engine, Stereo
 * supplies a signal that exercises centre and sides, Reference computes what should come out, and
 * ExpectClose compares port by port. Layouts that need no extraction are compared with delayed
 * copies of their input instead. The last tests cover bypass, recovery after huge samples, and
 * refused layouts and settings.
 */
#include "engine/processors/spatial/upmix.h"
#include "tests/engine/test_engine.h"
#include "tests/support/reference_dft.h"

namespace OrvaneXPE2::SBP {
namespace {

using namespace Testing;
using UpMix8FromAny::UserSettings;

constexpr std::size_t kBlock = 128;
constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kFrames = 40 * kBlock;
constexpr ChannelMask k7Point1 = 0x63F;
constexpr double kHalfPower = 0.70710677;

// An engine comes back even when the unit refuses the layout; the refusal is then found in
// Status().
CTestEngine Upmixer(EProcessorKind kind, ChannelMask inputs, ChannelMask outputs, const void* statics = nullptr)
{
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", EProcessorKind::ForwardWindowed);
    graph.Stage(u"unit").Section(u"unit", kind).Unit(u"unit", ANY_INPUT, outputs, statics);
    return CTestEngine(AddUnit(graph, u"inverse", EProcessorKind::InverseWindowed), {inputs, outputs, kRate, kBlock});
}

/// A voice in the middle with something in the outer two bins, and unequal noise at the sides that wins at times.
Channels Stereo()
{
    Channels stereo{Noise(kFrames, 1, 0.3f), Noise(kFrames, 2, 0.2f)};
    const Signal middle = Noise(kFrames, 3, 0.2f);
    // The sine's period is about 4398 frames, so the voice swells, vanishes near frame 2199 and
    // returns inverted; around such zeros the side noise dominates and the unclamped centre gain
    // turns negative. The alternating 0.01 and 0.03 amount to a constant 0.02, centred on bin 0,
    // plus a swing of 0.01, centred on the top bin.
    for (std::size_t i = 0; i < kFrames; ++i) {
        for (Signal& side : stereo)
            side[i] += middle[i] * std::sin(static_cast<float>(i) / 700) + (i % 2 != 0 ? 0.03f : 0.01f);
    }
    return stereo;
}

/// The eight outputs. Without the ambience and the clamp, and with all of the centre low, these hold the other three.
Channels Reference(const Channels& stereo, const UserSettings& settings, bool clamps)
{
    // A smoother closes all but e^-3, about 5%, of a gap within its time. For 0.01 s that is 3.45
    // blocks and a coefficient of 0.58; a time of 0 gives 1, which follows each block at once.
    const auto coef = [](double timeSec) { return timeSec > 0 ? 1 - std::exp(-3 / (timeSec * kRate / kBlock)) : 1; };
    const double centerCoef = coef(settings.fCenterSmoothTime), ambientCoef = coef(settings.fAmbientSmoothTime);
    // 1100 Hz gives 6.39, hence bin 6. Multiplying by 2.0 moves the sum to double, so the largest
    // 32-bit cut-off cannot wrap.
    const double lastLowBin = std::round(settings.uLowFreqExtractFreq * 2.0 * kBlock / kRate);
    const std::vector<Complexes> lefts = ShortTimeSpectra(stereo[0], kBlock);
    const std::vector<Complexes> rights = ShortTimeSpectra(stereo[1], kBlock);

    // The copies of the left spectra only provide the shape; every bin of every block is
    // overwritten below.
    std::vector outputs(8, lefts);
    // Bins form the outer loop because each has four running averages of its own, carried from
    // block to block.
    for (std::size_t bin = 0; bin <= kBlock; ++bin) {
        double mid = 0, side = 0, sum = 0, difference = 0;
        for (std::size_t block = 0; block < lefts.size(); ++block) {
            std::complex<double> left = lefts[block][bin], right = rights[block][bin];
            mid = std::lerp(mid, std::norm(left + right), centerCoef);
            side = std::lerp(side, std::norm(left - right), centerCoef);
            // With left = right = v, side is 0 and the gain 0.707, so the centre is 1.414v and
            // both sides drop to 0. When side exceeds mid the gain is negative, which the clamp
            // turns into no centre at all. The tiny addend keeps silence from dividing by zero.
            const double gain = kHalfPower * (1 - std::sqrt(side / (mid + 0x1p-46)));
            const std::complex<double> center = (left + right) * (clamps ? std::max(gain, 0.0) : gain);
            left -= kHalfPower * center;
            right -= kHalfPower * center;

            // Ambience is measured on what the centre left behind, so this has to follow the
            // subtraction. Equal magnitudes make the difference 0 and h the full factor; sound on
            // one side alone makes the ratio 1 and h practically 0.
            sum = std::lerp(sum, std::pow(std::abs(left) + std::abs(right), 2), ambientCoef);
            difference = std::lerp(difference, std::pow(std::abs(left) - std::abs(right), 2), ambientCoef);
            const double h = settings.fAmbientExtractFactor * (1 - std::sqrt(difference) / (std::sqrt(sum) + 0x1p-46));
            const double low = static_cast<double>(bin) <= lastLowBin ? 1 : 0;
            // Each side keeps its sum: with h = 0.6 the front gets 0.4 of it and two further ports
            // 0.3 each. A bin of the centre goes whole to port 2 or to port 3.
            const std::array values{left * (1 - h), right * (1 - h), center * (1 - low), center * low,
                                    left * h / 2.0, right * h / 2.0, left * h / 2.0,     right * h / 2.0};
            for (std::size_t port = 0; port < values.size(); ++port)
                outputs[port][block][bin] = values[port];
        }
    }
    Channels signals;
    std::ranges::transform(outputs, std::back_inserter(signals), Resynthesized);
    return signals;
}

// A port expected to be silent must be exactly zero, since an error relative to silence has no
// useful value in decibels.
void ExpectClose(const Channels& actual, const Channels& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t port = 0; port < actual.size(); ++port) {
        if (Peak(expected[port]) == 0)
            EXPECT_EQ(Peak(actual[port]), 0) << "port " << port;
        else
            EXPECT_LT(ErrorDb(actual[port], expected[port]), -100) << "port " << port;
    }
}

// The run after the format changes is compared with the same reference, so neither the audio nor
// the running averages of the first run may survive into it.
TEST(UpMix8FromAny, StereoMatchesADoublePrecisionComputation)
{
    // The cut-offs: rounded up, rounded down, bin 0 alone, all but the top bin, and everything.
    const UserSettings cases[] = {
        {}, {0.6f, 0.2f, 0.01f, 1100}, {0, 0.05f, 0, 0}, {1, 0, 0.3f, 21900}, {1, 0.05f, 0.05f, 0xFFFF'FFFF}};
    for (const UserSettings& settings : cases) {
        SCOPED_TRACE(settings.uLowFreqExtractFreq);
        const Channels expected = Reference(Stereo(), settings, true);
        const CTestEngine engine = Upmixer(EProcessorKind::UpMix8FromAny, 0x3, k7Point1);
        ASSERT_OK(engine.Unit().WriteUserSettings(settings));
        ExpectClose(engine.Run(Stereo()), expected);

        // Another format and back: the settings hold, though nobody has written them since.
        ASSERT_OK(engine->ChangeBlockSize(2 * kBlock));
        ASSERT_OK(engine->ChangeBlockSize(kBlock));
        ExpectClose(engine.Run(Stereo()), expected);
    }
}

TEST(UpMix8FromAny, SpreadsOtherLayoutsWithoutExtraction)
{
    // What one output port receives. The index counts the channels present, not mask bits: with
    // 0x33, input 2 is the channel of bit 4. The default gain of 0 stands for a silent port.
    struct Feed {
        std::size_t input = 0;
        double gain = 0;
    };
    const std::pair<ChannelMask, std::array<Feed, 8>> cases[] = {
        {0x4, {{{}, {}, {0, 1}}}},
        {0x2, {{{0, 1}}}},
        {0x33, {{{0, 1}, {1, 1}, {}, {}, {2, 0.5}, {3, 0.5}, {2, 0.5}, {3, 0.5}}}},
        {0x60F, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0.5}, {5, 0.5}, {4, 0.5}, {5, 0.5}}}},
        {k7Point1, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}}},
    };
    for (const auto& [mask, feeds] : cases) {
        SCOPED_TRACE(mask);
        const Channels input = NoiseChannels(CountBits(mask), kFrames);
        Channels expected;
        for (const Feed& feed : feeds)
            expected.push_back(Delayed(input[feed.input], 2 * kBlock, feed.gain));
        ExpectClose(Upmixer(EProcessorKind::UpMix8FromAny, mask, k7Point1).Run(input), expected);

        // A bypassed unit must place a single channel just as an active one does. The second
        // engine is new, so no tail of the first run mixes in.
        if (input.size() == 1) {
            const CTestEngine bypassed = Upmixer(EProcessorKind::UpMix8FromAny, mask, k7Point1);
            ASSERT_OK(bypassed.Unit().Bypass(true));
            ExpectClose(bypassed.Run(input), expected);
        }
    }
}

TEST(UpMix3From2, MatchesADoublePrecisionComputationAndBypassesToTheSides)
{
    const Channels input = Stereo();
    // An ambience factor of 0 leaves the sides whole, and a cut-off equal to the rate gives bin
    // 256, beyond the top bin 128, so the entire centre lands in port 3.
    const Channels eight = Reference(input, {0, 0.05f, 0.05f, kRate}, false);
    for (const bool centerFirst : {false, true}) {
        const UpMix3From2::StaticSettings statics{.bCenterFirst = centerFirst};
        const auto ordered = [&](const Signal& left, const Signal& right, const Signal& center) {
            return centerFirst ? Channels{center, left, right} : Channels{left, right, center};
        };
        const CTestEngine engine = Upmixer(EProcessorKind::UpMix3From2, 0x3, 0x7, centerFirst ? &statics : nullptr);
        ExpectClose(engine.Run(input), ordered(eight[0], eight[1], eight[3]));

        // Without the flush, the tail of the active run would sound in the first frames of the
        // bypassed one.
        engine->Flush();
        ASSERT_OK(engine.Unit().Bypass(true));
        ExpectClose(engine.Run(input),
                    ordered(Delayed(input[0], 2 * kBlock), Delayed(input[1], 2 * kBlock), Signal(kFrames)));
    }
}

TEST(Upmixers, FindTheCentreAgainAfterAbsurdInput)
{
    const Signal voice = Sine(3 * kRate, 2000, kRate);
    for (const auto& [kind, outputs] :
         {std::pair{EProcessorKind::UpMix8FromAny, k7Point1}, {EProcessorKind::UpMix3From2, 0x7}}) {
        // Squared, 1e30 is far beyond the single-precision limit of about 3.4e38. An average that
        // became infinite would never decay by smoothing alone, so the unit has to recover from
        // it.
        for (const float amplitude : {1e17f, 1e30f}) {
            const CTestEngine engine = Upmixer(kind, 0x3, outputs);
            engine.Run(NoiseChannels(2, kFrames, amplitude));
            const Channels output = engine.Run({voice, voice});
            // Equal sides yield a centre of 1.414 times the voice, 3.01 dB above it, and leave
            // nothing on the left. Only the last 5120 frames count, which gives the averages time
            // to settle.
            EXPECT_NEAR(ToneDb(std::span(output[2]).last(kFrames), 2000, kRate), ToDb(0.5) + 3.01, 0.01);
            EXPECT_LT(RmsDb(std::span(output[0]).last(kFrames)), -100);
        }
    }
}

TEST(Upmixers, RefuseOtherLayoutsAndSettingsOutOfRange)
{
    using enum EProcessorKind;
    CLogCapture log;
    const std::tuple<EProcessorKind, ChannelMask, ChannelMask> layouts[] = {
        {UpMix8FromAny, 0x7, k7Point1}, {UpMix8FromAny, 0x3, 0x3F}, {UpMix3From2, 0x1, 0x7}, {UpMix3From2, 0x3, 0xF}};
    for (const auto& [kind, inputs, outputs] : layouts)
        EXPECT_TRUE(
            log.Reported(Upmixer(kind, inputs, outputs).Status(), Result::InvalidParameter,
                         kind == UpMix3From2 ? "incompatible with UpMix3From2" : "incompatible with UpMix8FromAny"));

    // The fields before the tested one are valid, so the expected message also fixes the order of
    // the checks. NaN has its own rows because it compares false with any limit.
    const std::pair<UserSettings, const char*> settings[] = {
        {{1.5f, -1, -1}, "Coef exceeds the min-maximal value 1.500000"},
        {{-0.5f}, "Coef exceeds"},
        {{NAN}, "Coef exceeds"},
        {{1, -1, -2}, "Ambient Smooth duration cannot be negative (-1.000000)"},
        {{1, NAN}, "Ambient Smooth"},
        {{1, 0, -2}, "CenterSmooth duration cannot be negative (-2.000000)"},
        {{1, 0, NAN}, "CenterSmooth"}};
    const CTestEngine engine = Upmixer(UpMix8FromAny, 0x3, k7Point1);
    for (const auto& [refused, text] : settings)
        EXPECT_TRUE(log.Reported(engine.Unit().WriteUserSettings(refused), Result::InvalidParameter, text));
}

} // namespace
} // namespace OrvaneXPE2::SBP
