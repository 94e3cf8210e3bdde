/*
 * Plays known sounds through the analyser and checks the bars and the cursor that it reports.
 * Mapper owns an engine whose graph puts the analyser between windowed transforms, and its
 * callback keeps the latest report for the test to read after Run. One test recomputes the whole
 * chain in double precision, with smoothing by block and then by report; the others use sources
 * whose direction and power are known. Smoothing state lives on between runs of the same Mapper,
 * so the order of runs within a test matters.
 */
#include "engine/processors/analysers/sonic_mapper2.h"

#include "tests/engine/processors/radar_fixture.h"

namespace OrvaneXPE2::SBP::SonicMapper2 {
namespace {

using namespace Testing;
using namespace Testing::Radar;

constexpr std::size_t kMaxBars = 120;
constexpr std::size_t kSecond = 48000;

// The engine holds this object's address as the callback context, so a Mapper must stay where it
// was built. The engine is declared last: it is built after the members that Collect writes and
// destroyed before them.
struct Mapper {
    explicit Mapper(const UserSettings& settings = {})
        : engine(Graph(EProcessorKind::SonicMapper2, &kStatics), kFormat, this)
    {
        // Reserved up front so that the assignment in Collect needs no allocation while the engine
        // is processing.
        bars.reserve(kMaxBars);
        // A fatal ASSERT returns from the function, which a constructor doesn't allow, so this
        // check is a non-fatal one.
        EXPECT_OK(engine.Unit().WriteUserSettings(settings));
    }

    // Each report overwrites the one before, so tests see the state at the last report of a run.
    // Only the first cursor is kept.
    static void Collect(void* context, const Results& results)
    {
        Mapper& self = *static_cast<Mapper*>(context);
        self.bars.assign(results.bars.begin(), results.bars.end());
        self.cursor = results.cursors.front();
    }

    // Two cursors are allowed here so that a request for two passes the range check and meets the
    // NotSupported answer in the last test.
    static constexpr StaticSettings kStatics{.notifCallback = Collect, .nMaxBars = kMaxBars, .nMaxCursors = 2};

    std::vector<BarRecord> bars;
    CursorRecord cursor;
    CTestEngine engine;
};

/// The cursor's level is (dB of the sound - top of the window) / 60 + 1.
UserSettings CursorInDecibels()
{
    // An aperture of pi takes in the whole circle, so the cursor's level covers all the sound
    // whatever its direction.
    return {.cursorModeSettings = {.eScaling = EScaling::Decibels, .fAperture = std::numbers::pi_v<float>}};
}

// State of one bin, carried from block to block. SmoothInReference updates power, active and
// reactive at each block; vector changes only when a report is due.
struct ReferenceBin {
    double power = 0;
    std::complex<double> active, reactive, vector; ///< as (x, y)
};

// Combines the speakers into an undirected sum and its front and left components, then smooths
// their power and cross products. For a single source, x and y are the sum times a cosine and a
// sine, so the cross products are real and the reactive part is 0.
void SmoothInReference(const Channels& input, std::size_t block, std::vector<ReferenceBin>& bins)
{
    // A step of this form covers 95 % of the way in the given time, as 1 - exp(-3) is 0.95. A
    // block lasts 1.33 ms, so a is 1 - exp(-0.08), about 0.077.
    const double a = 1 - std::exp(-3 * (kBlock / kRate) / 0.05);
    // With this scale the bins of a sine of amplitude A add up to A^2 / 2, its mean square, times
    // 10^11.4. That last factor is divided out again when the levels are computed.
    const double c = 2 * std::pow(10, 11.4) / (2 * kBlock * kBlock);
    for (std::size_t k = 0; k <= kBlock; ++k) {
        std::complex<double> omni, x, y;
        for (std::size_t port = 0; port < input.size(); ++port) {
            const std::complex<double> value = Bin(input[port], block, k);
            omni += value;
            x += value * Direction(port).real();
            y += value * Direction(port).imag();
        }
        const std::complex<double> crossX = c * std::conj(omni) * x, crossY = c * std::conj(omni) * y;
        ReferenceBin& bin = bins[k];
        bin.power += a * (c * (std::norm(omni) + std::norm(x) + std::norm(y)) - bin.power);
        bin.active += a * (std::complex(crossX.real(), crossY.real()) - bin.active);
        // Magnitudes are taken before smoothing, so that parts of opposite sign don't cancel over
        // time.
        bin.reactive += a * (std::complex(std::abs(crossX.imag()), std::abs(crossY.imag())) - bin.reactive);
    }
}

TEST(SonicMapper2, AgreesWithADoublePrecisionComputation)
{
    constexpr std::size_t kBlocks = 40, kBars = 9, kInterval = 160;
    const Channels input = NoiseChannels(8, FramesFor(kBlocks));
    UserSettings settings{.radarModeSettings = {.nBars = kBars, .eScaling = EScaling::Amplitude},
                          .cursorModeSettings = {.fAperture = 0.6f}};
    settings.globalSettings.targetNotifInterval = SBPPeriod::Samples(kInterval);
    // A bin is 48000 / 128 = 375 Hz wide: 1000 Hz lies at 2.67, so bin 3 is the first inside, and
    // 18000 Hz is bin 48 exactly.
    settings.globalSettings.enhancer = {1000, 18000}; // bins 3 to 48
    Mapper mapper(settings);
    mapper.engine.Run(input);

    std::vector<ReferenceBin> bins(kBlock + 1);
    std::array<double, kBars> levels{}, displayed{};
    std::complex<double> overall;
    for (std::size_t block = 0, previous = 0; block < kBlocks; ++block) {
        SmoothInReference(input, block, bins);
        // A report is due in the first block that starts at or after a multiple of 160 frames:
        // blocks 0, 3, 5, 8, 10 and so on. The smoothing above must run for the skipped blocks
        // too.
        if (block * kBlock % kInterval >= kBlock)
            continue;
        const double elapsedSec = double(block - std::exchange(previous, block)) * kBlock / kRate;
        // The first report has no time behind it and would get a step of 0, leaving the vectors
        // empty, so it takes the new value whole. Block 3 comes 4 ms later and gets 1 -
        // exp(-0.08).
        const double v = block == 0 ? 1 : 1 - std::exp(-3 * elapsedSec / 0.15);
        levels = {};
        overall = 0;
        for (ReferenceBin& bin : std::span(bins).subspan(3, 46)) {
            // Power holds the sum's power plus that of x and y, which for a single source equals
            // it again; half of it is the source's power. Intensity then equals energy and the
            // weight is 1.
            const double energy = bin.power / 2, intensity = std::abs(bin.active);
            const double weight = energy / intensity * std::min(intensity / energy, 1.0) *
                                  (1 - std::min(std::abs(bin.reactive) / energy, 1.0));
            bin.vector += v * (weight * bin.active - bin.vector);
            overall += bin.vector;
            // A bin goes whole to one bar. The factor kBars makes a sound spread evenly around the
            // circle show its total power in each bar.
            levels[NearestBar(bin.vector, kBars)] += kBars * std::abs(bin.vector);
        }
        for (std::size_t bar = 0; bar < kBars; ++bar) {
            // Amplitude scaling maps 1e-3, which is 60 dB down, to 0 and full scale to 1.
            levels[bar] = std::clamp((std::sqrt(levels[bar] / std::pow(10, 11.4)) - 1e-3) / (1 - 1e-3), 0.0, 1.0);
            // The steps use the nominal interval of 160 frames, while the vectors above use the
            // time that really passed, two or three blocks. A bar falls by 0.0033 and rises by at
            // most 0.042 in a report.
            displayed[bar] = Follow(displayed[bar], levels[bar], kInterval / kRate, kInterval / kRate / 0.08);
        }
    }
    double sector = 0;
    for (const ReferenceBin& bin : bins)
        sector += std::abs(std::arg(bin.vector / overall)) <= 0.6 ? kTurn / 2 / 0.6 * std::abs(bin.vector) : 0;

    ASSERT_EQ(mapper.bars.size(), kBars);
    for (std::size_t bar = 0; bar < kBars; ++bar) {
        EXPECT_NEAR(mapper.bars[bar].fLevel, levels[bar], 1e-5) << bar;
        EXPECT_NEAR(mapper.bars[bar].fDisplayLevel, displayed[bar], 1e-5) << bar;
    }
    EXPECT_NEAR(mapper.cursor.fDirection, std::arg(overall), 1e-5);
    EXPECT_NEAR(mapper.cursor.fLevel, (sector / std::pow(10, 11.4) - 1e-6) / (1 - 1e-6), 1e-5);
}

TEST(SonicMapper2, ShowsASourceInItsBarAndPointsTheCursorAtIt)
{
    for (const EPort port : {FrontLeft, Centre, SideRight, BackLeft}) {
        Mapper mapper({.radarModeSettings = {.nBars = kMaxBars}});
        // The same again at another rate and block size: the levels are calibrated to the signal, not the blocks.
        for (const double rate : {kRate, 32000.0}) {
            SCOPED_TRACE(testing::Message() << port << " at " << rate << " Hz");
            // The settings aren't written again, so the mapper has to carry them over by itself.
            // The 3000 Hz tone falls exactly on a bin both times: bin 8 of 375 Hz, then bin 24 of
            // 125 Hz.
            if (rate != kRate) {
                ASSERT_OK(mapper.engine->ChangeFrequency(32000));
                ASSERT_OK(mapper.engine->ChangeBlockSize(128));
            }
            mapper.engine.Run(From(port, Sine(std::size_t(rate / 2), 3000, rate, 0.1)));

            ASSERT_EQ(mapper.bars.size(), kMaxBars);
            for (std::size_t bar = 0; bar < kMaxBars; ++bar)
                EXPECT_NEAR(mapper.bars[bar].fLevel, double(3 * bar) == kPortDegrees[port] ? 120 * 0.005 : 0, 1e-3)
                    << bar;
            EXPECT_NEAR(mapper.cursor.fDirection, std::arg(Direction(port)), 1e-5);
            EXPECT_NEAR(mapper.cursor.fLevel, 24 * 0.005, 1e-3);
        }
    }
}

TEST(SonicMapper2, AdaptiveWindowRisesAtOnceAndFallsInItsReleaseTime)
{
    UserSettings settings = CursorInDecibels();
    settings.globalSettings.fMaxPowReleaseTime = 3;
    settings.globalSettings.dynamicRange = {.eDynRangeMode = EDynRangeMode::Adaptive, .fLevelOffsetdB = 6};
    Mapper mapper(settings);
    // Plays a sine of the given power, whose amplitude is sqrt(2 * power), and turns the cursor's
    // level back into its distance below the window's top. The calls build on each other's state.
    const auto belowTopDb = [&](double powerDb, std::size_t seconds) {
        mapper.engine.Run(
            From(Centre, Sine(seconds * kSecond, 3000, kRate, std::sqrt(2 * std::pow(10, powerDb / 10)))));
        return 60 * (1 - mapper.cursor.fLevel);
    };
    EXPECT_NEAR(belowTopDb(-50, 10), 10, 0.1) << "the top stops 40 dB below full scale";
    EXPECT_NEAR(belowTopDb(-10, 1), 6, 0.1);
    // The top starts at -10 + 6 = -4 dB, 46 dB above the sound. It falls in power, not in
    // decibels: three seconds leave exp(-3) of it, which is 13 dB less.
    EXPECT_NEAR(belowTopDb(-50, 3), 46 - 13, 0.5) << "95 % of the way down";
    EXPECT_NEAR(belowTopDb(-3, 1), 3, 0.1) << "the top stops at full scale";
}

// One block of silence barely moves a smoothed level, whereas a level that started afresh would
// drop to the bottom. The tolerance of 0.02 is 1.2 dB.
TEST(SonicMapper2, KeepsItsSmoothingWhenTheChannelsChange)
{
    Mapper mapper(CursorInDecibels());
    mapper.engine.Run(From(FrontLeft, Noise(kSecond / 2, 1)));
    const float before = mapper.cursor.fLevel;
    ASSERT_OK(mapper.engine->ChangeChannelMasks(0x3, 0x3));
    mapper.engine.Run(Channels(2, Signal(FramesFor(1))));
    EXPECT_NEAR(mapper.cursor.fLevel, before, 0.02);
}

// The square of 1e30 exceeds the range of a float, so infinities can enter the smoothed state, and
// the quieter runs that follow must cope with what is left of them.
TEST(SonicMapper2, StaysInRangeThroughAbsurdInputAndRecovers)
{
    UserSettings settings = CursorInDecibels();
    settings.globalSettings.dynamicRange.eDynRangeMode = EDynRangeMode::Adaptive;
    Mapper mapper(settings);
    for (const float amplitude : {0.0f, 1e30f, 1e12f, 1e7f}) {
        mapper.engine.Run(NoiseChannels(8, kSecond / 8, amplitude));
        for (const BarRecord& bar : mapper.bars)
            EXPECT_TRUE(bar.fDisplayLevel >= 0 && bar.fDisplayLevel <= std::min(amplitude, 1.0f)) << amplitude;
        EXPECT_LE(std::abs(mapper.cursor.fDirection), std::numbers::pi_v<float>);
    }
    mapper.engine.Run(From(SideLeft, Noise(4 * kSecond, 1)));
    EXPECT_NEAR(mapper.cursor.fDirection, kTurn / 4, 1e-4);
    EXPECT_EQ(mapper.bars[6].fLevel, 1);
}

TEST(SonicMapper2, RefusesWhatItCannotRun)
{
    CLogCapture log;
    const StaticSettings noCursor{.nMaxBars = 4};
    EXPECT_TRUE(log.Reported(CTestEngine(Graph(EProcessorKind::SonicMapper2, &noCursor)).Status(), Result::OutOfBounds,
                             "member nMaxCursors"));

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Each entry spoils one field and leaves the rest at their defaults. The text is what the log
    // must contain, which isn't always the field's name: a NaN in fReferencedB is expected under
    // fStaticMaxdB.
    const std::pair<UserSettings, std::string> cases[] = {
        {{.globalSettings = {.targetNotifInterval = {}}}, "targetNotifInterval"},
        {{.globalSettings = {.fAcousticSmoothTime = 0}}, "fAcousticSmoothTime"},
        {{.globalSettings = {.fVisualSmoothTime = kNaN}}, "fVisualSmoothTime"},
        {{.globalSettings = {.fMaxPowReleaseTime = 0}}, "fMaxPowReleaseTime"},
        {{.globalSettings = {.dynamicRange = {.fDynamicRangedB = 20}}}, "fDynamicRangedB"},
        {{.globalSettings = {.dynamicRange = {.fReferencedB = kNaN}}}, "fStaticMaxdB"},
        {{.globalSettings = {.dynamicRange = {.fAdaptiveMaxdBRange = 20}}}, "fAdaptiveMaxdBRange"},
        {{.radarModeSettings = {.nBars = 3}}, "nBars"},
        {{.radarModeSettings = {.nBars = kMaxBars + 1}}, "nBars"},
        {{.radarModeSettings = {.eScaling = EScaling{-1}}}, "eScale"},
        {{.radarModeSettings = {.eScaling = EScaling{3}}}, "eScaling"},
        {{.radarModeSettings = {.fPeakDesSmoothTime = 0}}, "fPeakDesSmoothTime"},
        {{.radarModeSettings = {.fPeakAscSmoothTime = kNaN}}, "fPeakAscSmoothTime"},
        {{.cursorModeSettings = {.nCursors = 0}}, "nCursors"},
        {{.cursorModeSettings = {.eScaling = EScaling{3}}}, "eScaling"},
        {{.cursorModeSettings = {.fAperture = 0}}, "fAperture"}};
    const Mapper mapper;
    const auto write = [&](const UserSettings& settings) { return mapper.engine.Unit().WriteUserSettings(settings); };
    for (const auto& [settings, member] : cases)
        EXPECT_TRUE(log.Reported(write(settings), Result::OutOfBounds, "Invalid setting member " + member));
    // Both frequencies are acceptable alone; it is their order that is refused, hence the
    // different result code.
    EXPECT_TRUE(log.Reported(write({.globalSettings = {.enhancer = {500, 400}}}), Result::InvalidParameter,
                             "Invalid frequency bounds (500 is lower than 400)"));
    EXPECT_EQ(write({.cursorModeSettings = {.nCursors = 2}}), Result::NotSupported);
}

} // namespace
} // namespace OrvaneXPE2::SBP::SonicMapper2
