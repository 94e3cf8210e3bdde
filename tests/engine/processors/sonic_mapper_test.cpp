/*
 * Checks the bars of one or more mappers, each with its own filters and decibel scale, against a
 * double-precision reference and against sources in known places. Mapper owns the engine, and its
 * callback counts the reports and copies the latest one. AnalyseForReference redoes one report
 * from the input, with bin weights from ReferenceWeights; only the displayed level and the
 * temperature carry over from report to report. Further tests cover changes of rate and block
 * size, extreme input, the choice of bar for an angle, and refused settings.
 */
#include "engine/processors/analysers/sonic_mapper.h"

#include "tests/engine/processors/radar_fixture.h"

namespace OrvaneXPE2::SBP::SonicMapper {
namespace {

using namespace Testing;
using namespace Testing::Radar;

constexpr std::size_t kMaxBars = 24;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The engine keeps this object's address for the callback, so a Mapper must not move; declared
// last, it is destroyed before the members that Collect writes. A default or temporary statics
// object is gone once construction ends, so the tests depend on its not being read later.
struct Mapper {
    explicit Mapper(const StaticSettings& statics = {.notifCallback = Collect, .nMaxMappers = 2, .nMaxBars = kMaxBars})
        : engine(Graph(EProcessorKind::SonicMapper, &statics), kFormat, this)
    {}

    // Expects at least one mapper, and at most the two mappers and 24 bars that the arrays hold.
    // Entries beyond the reported counts keep their former contents.
    static void Collect(void* context, MapperResults results)
    {
        Mapper& self = *static_cast<Mapper*>(context);
        ++self.reports;
        self.mapperCount = results.size();
        self.barCount = results[0].size();
        for (std::size_t i = 0; i < results.size(); ++i)
            std::ranges::copy(results[i], self.bars[i].begin());
    }

    std::size_t reports = 0;
    std::size_t mapperCount = 0;
    std::size_t barCount = 0;
    std::array<std::array<BarRecord, kMaxBars>, 2> bars;
    CTestEngine engine;
};

std::vector<double> ReferenceWeights(const MapperDomainConfig& config)
{
    const double tau = std::pow(10, config.discrLvl / 2.0) / kTurn;
    std::vector<double> weights;
    double total = 0;
    for (std::size_t k = 0; k <= kBlock; ++k) {
        // This is a delay of one sample at the bin's frequency, so the quotient below is the
        // filter's response there.
        const std::complex<double> z = std::polar(1.0, -kTurn * double(k) / (2 * kBlock));
        double magnitude = 1;
        for (const BiQuadCoef& c : std::span(config.biquads).first(config.nBiquads))
            magnitude *= std::abs((c.b0 + c.b1 * z + c.b2 * z * z) / (c.a0 + c.a1 * z + c.a2 * z * z));
        const double sigmoid = std::tanh(2 * tau * magnitude - tau) / std::tanh(tau);
        total += weights.emplace_back((1 + config.fMinVal) / 2 + (1 - config.fMinVal) / 2 * sigmoid);
    }
    // A second pass, as the total must be known first. The weights then add up to 1 / (2 *
    // kBlock); 65 equal ones come to 1 / (128 * 65) each.
    for (double& weight : weights)
        weight /= 2 * kBlock * total;
    return weights;
}

// The first three are sums for one report and start again from 0, and level is computed anew;
// displayed and temperature build on the report before.
struct ReferenceBar {
    double power = 0, binAmplitudes = 0, amplitudes = 0, level = 0, displayed = 0, temperature = 0;
};

// Looks at a single block, with no smoothing of the spectrum. The caller must pass the same bars
// for successive reports, in order.
void AnalyseForReference(const Channels& input, std::size_t block, const MapperDomainConfig& c, double intervalSec,
                         std::vector<ReferenceBar>& bars)
{
    for (ReferenceBar& bar : bars)
        bar.power = bar.binAmplitudes = bar.amplitudes = 0;
    const std::vector<double> weights = ReferenceWeights(c);
    for (std::size_t k = 0; k <= kBlock; ++k) {
        std::complex<double> sum;
        // Speakers add up as arrows whose length is their weighted power, so equal power from
        // opposite sides cancels.
        for (std::size_t port = 0; port < input.size(); ++port)
            sum += weights[k] * std::norm(Bin(input[port], block, k)) * Direction(port);
        ReferenceBar& bar = bars[NearestBar(sum, bars.size())];
        bar.power += std::abs(sum);
        // Bin numbers weighted by amplitude; divided by the plain sum of amplitudes they give the
        // bar's mean frequency.
        bar.binAmplitudes += double(k) * std::sqrt(std::abs(sum));
        bar.amplitudes += std::sqrt(std::abs(sum));
    }
    for (ReferenceBar& bar : bars) {
        const double db = 10 * std::log10(bar.power);
        // Two straight lines meet at fRefdB. For the second mapper of the test below, -90 dB gives
        // 0, -69 gives 0.05, -48 gives 0.1, -39 gives 0.55 and -30 gives 1. An empty bar has a
        // level of minus infinity, which the clamp turns into 0.
        const double level = db < c.fRefdB ? c.fRefVal * (db - c.fMindB) / (c.fRefdB - c.fMindB)
                                           : 1 - (1 - c.fRefVal) * (c.fMaxdB - db) / (c.fMaxdB - c.fRefdB);
        const double centroidHz = kRate / (2 * kBlock) * bar.binAmplitudes / bar.amplitudes;
        // The scale is logarithmic: uColdFreq gives 0, uHotFreq gives 1 and their geometric mean
        // 0.5.
        const double heat = std::log(centroidHz / c.uColdFreq) / std::log(double(c.uHotFreq) / c.uColdFreq);
        // An empty bar has no mean frequency, as 0 / 0 is NaN, so it drifts to the middle instead
        // and heat goes unused.
        const double target = bar.power == 0 ? 0.5 : std::clamp(heat, 0.0, 1.0);
        bar.level = std::clamp(level, 0.0, 1.0);
        bar.temperature += (1 - std::exp(-3 * intervalSec / c.fTempSmoothTime)) * (target - bar.temperature);
        // The displayed level moves by one block's time, 1.33 ms, per report, whereas the
        // temperature above uses the whole interval. With fPeakSmoothTime at 0.05 it falls by
        // 0.027 and rises by at most 0.017.
        bar.displayed = Follow(bar.displayed, bar.level, kBlock / kRate / c.fPeakSmoothTime, kBlock / kRate / 0.08);
    }
}

// The two mappers differ in filters, scale and smoothing, so mixing up their settings or state
// would show.
TEST(SonicMapper, AgreesWithADoublePrecisionComputation)
{
    UserSettings settings;
    settings.targetNotifInterval = SBPPeriod::Samples(160);
    settings.nBars = 13;
    settings.mappers = {{.uHotFreq = 20000, .fTempSmoothTime = 0.02f},
                        {.nBiquads = 2,
                         .biquads = {{{2, -1.2, 0.5, 0.325, 0.65, 0.325}, {1, -1.6, 0.7, 0.825, -1.65, 0.825}}},
                         .uColdFreq = 500,
                         .fMindB = -90,
                         .fMaxdB = -30,
                         .fRefdB = -48,
                         .fRefVal = 0.1f,
                         .fPeakSmoothTime = 0.05f,
                         .discrLvl = 2,
                         .fMinVal = 0.01f}};
    constexpr std::size_t kBlocks = 40;
    const Channels input = NoiseChannels(8, FramesFor(kBlocks));
    Mapper mapper;
    ASSERT_OK(mapper.engine.Unit().WriteUserSettings(settings));
    mapper.engine.Run(input);
    // A report falls in two of every five blocks, as 160 frames are two and a half blocks, which
    // makes 16 in 40.
    EXPECT_EQ(mapper.reports, 16u);
    ASSERT_EQ(mapper.mapperCount, 2u);
    ASSERT_EQ(mapper.barCount, 13u);

    for (std::size_t i = 0; i < 2; ++i) {
        std::vector<ReferenceBar> expected(13);
        for (std::size_t block = 0; block < kBlocks; ++block) {
            // Same rule as the engine's: the block's start lies less than a block after a multiple
            // of 160. The last report comes from block 38, not 39.
            if (block * kBlock % 160 < kBlock)
                AnalyseForReference(input, block, settings.mappers[i], 160 / kRate, expected);
        }
        for (std::size_t bar = 0; bar < 13; ++bar) {
            SCOPED_TRACE(testing::Message() << "mapper " << i << ", bar " << bar);
            // The power's tolerance is relative, so a bar expected to be empty must be exactly 0.
            EXPECT_NEAR(mapper.bars[i][bar].fPowerSum, expected[bar].power, 1e-4 * expected[bar].power);
            EXPECT_NEAR(mapper.bars[i][bar].fLevel, expected[bar].level, 1e-5);
            EXPECT_NEAR(mapper.bars[i][bar].fDisplayLevel, expected[bar].displayed, 1e-5);
            EXPECT_NEAR(mapper.bars[i][bar].fTemperature, expected[bar].temperature, 1e-5);
        }
    }
}

// With 24 bars of 15 degrees, 30 degrees is bar 2 and 330 is bar 22. The same noise from both
// front speakers has no sideways part left and lands in bar 0.
TEST(SonicMapper, ShowsASourceInItsBarAlone)
{
    const Signal noise = Noise(FramesFor(40), 1);
    Channels phantomCentre = From(FrontLeft, noise);
    phantomCentre[FrontRight] = noise;
    const std::pair<Channels, std::size_t> cases[] = {{From(FrontLeft, noise), 2},
                                                      {From(FrontRight, noise), 22},
                                                      {From(SideLeft, noise), 6},
                                                      {From(BackRight, noise), 14},
                                                      {phantomCentre, 0}};
    for (const auto& [input, expected] : cases) {
        Mapper mapper;
        mapper.engine.Run(input);
        EXPECT_EQ(mapper.reports, 2u);
        for (std::size_t bar = 0; bar < kMaxBars; ++bar)
            EXPECT_EQ(mapper.bars[0][bar].fLevel > 0, bar == expected) << bar << " for " << expected;
    }
}

TEST(SonicMapper, WeighsPowerAlikeAtANewRateAndBlockSize)
{
    // A sine of amplitude A on a bin has A^2 N^2 / 2 in the bins 0 to N, each weighed 1 / (2N (N + 1)).
    constexpr double kAmplitude = 0.3;
    // The product of the two terms above is A^2 N / (4 (N + 1)): 0.02215 for 64 frames and 0.02233
    // for 128. They differ by far more than the tolerance of 1e-4, so the weights have to follow
    // the block size.
    const auto expectedPower = [](double blockFrames) {
        return kAmplitude * kAmplitude * blockFrames / (4 * (blockFrames + 1));
    };
    Mapper mapper;
    mapper.engine.Run(From(FrontLeft, Sine(4800, 3000, kRate, kAmplitude)));
    EXPECT_NEAR(mapper.bars[0][2].fPowerSum, expectedPower(kBlock), 1e-4 * expectedPower(kBlock));

    ASSERT_OK(mapper.engine->ChangeFrequency(32000));
    ASSERT_OK(mapper.engine->ChangeBlockSize(128));
    mapper.reports = 0;
    // 3200 frames are 25 blocks of 128; the extra frame sets the last of them running.
    mapper.engine.Run(From(FrontLeft, Sine(3200 + 1, 3000, 32000, kAmplitude)));
    EXPECT_EQ(mapper.reports, 2u);
    EXPECT_NEAR(mapper.bars[0][2].fPowerSum, expectedPower(128), 1e-4 * expectedPower(128));
}

TEST(SonicMapper, StaysInRangeThroughAbsurdInputAndRecovers)
{
    UserSettings settings;
    settings.targetNotifInterval = SBPPeriod::Samples(0);
    // One speaker without a valid direction must not push the reported values out of range.
    settings.afChanAngles[5] = kNaN;
    // At discrLvl 6 the step is so steep that a gain of 1e-9 gives the smallest weight in each
    // bin. This becomes mapper 1, beside the default one.
    settings.mappers.push_back({.nBiquads = 1, .biquads = {{{1, 0, 0, 1e-9, 0, 0}}}, .discrLvl = 6});
    Mapper mapper;
    ASSERT_OK(mapper.engine.Unit().WriteUserSettings(settings));
    // Written as two comparisons joined by "and", so that a NaN fails as well.
    const auto expectInRange = [&] {
        for (const auto& bars : mapper.bars) {
            for (const BarRecord& bar : bars) {
                for (const float value : {bar.fLevel, bar.fDisplayLevel, bar.fTemperature})
                    EXPECT_TRUE(value >= 0 && value <= 1) << value;
            }
        }
    };
    mapper.engine.Run(NoiseChannels(8, FramesFor(4)));
    expectInRange();

    settings.afChanAngles = kDefaultChannelAngles;
    ASSERT_OK(mapper.engine.Unit().WriteUserSettings(settings));
    // The squares of the second amplitude overflow a float. The tone that follows must still bring
    // up its bar, which shows that nothing infinite or NaN stays behind in the state.
    for (const float amplitude : {1e12f, 1e30f}) {
        mapper.engine.Run(NoiseChannels(8, 4 * kBlock, amplitude));
        expectInRange();
    }

    mapper.engine.Run(From(SideLeft, Sine(48000, 12000, kRate)));
    EXPECT_GT(mapper.bars[0][6].fDisplayLevel, 0.3f);
    EXPECT_GT(mapper.bars[0][6].fTemperature, 0.9f);
    EXPECT_EQ(mapper.bars[1][6].fPowerSum, 0) << "its filter stops everything";
}

// Angles are signed and wrap: -30 degrees is bar 22, and both pi and -pi are bar 12. A tiny
// negative angle must give 0, not 24, which would lie past the last bar. NaN, infinities and huge
// values go to bar 0.
TEST(SoundRadar, PutsEveryAngleInABarEvenIfItIsNoNumber)
{
    constexpr float kInf = std::numeric_limits<float>::infinity(), kPi = std::numbers::pi_v<float>;
    const std::pair<float, std::uint32_t> cases[] = {
        {0, 0},    {kPi / 6, 2}, {-kPi / 6, 22}, {kPi / 2, 6}, {kPi, 12},  {-kPi, 12}, {-1e-6f, 0}, {0.99f * kPi, 12},
        {kNaN, 0}, {kInf, 0},    {-kInf, 0},     {1e30f, 0},   {-1e30f, 0}};
    std::vector<float> angles;
    for (const auto& [angle, bar] : cases)
        angles.push_back(angle);
    // Filled with 99, which is no bar, so an entry left unwritten is noticed.
    std::vector<std::uint32_t> bars(angles.size(), 99);
    AssignBars(angles, 24, bars);
    for (std::size_t i = 0; i < angles.size(); ++i)
        EXPECT_EQ(bars[i], cases[i].second) << "at " << angles[i];
}

TEST(SonicMapper, RefusesWhatItCannotRun)
{
    CLogCapture log;
    EXPECT_TRUE(log.Reported(CTestEngine(Graph(EProcessorKind::SonicMapper, nullptr)).Status(),
                             Result::InvalidParameter, "Static settings missing for SonicMapper"));
    // Neither of these has a callback, yet the first is expected to name nMaxBars: the bar count
    // is checked first, and 4 is the least allowed.
    EXPECT_TRUE(log.Reported(Mapper({.nMaxBars = 3}).engine.Status(), Result::OutOfBounds, "member nMaxBars"));
    EXPECT_TRUE(log.Reported(Mapper({.nMaxBars = 4}).engine.Status(), Result::OutOfBounds, "member notifCallback"));

    // The tightest limits that are accepted, so that two mappers or five bars are already too many
    // below.
    const StaticSettings fewBars{.notifCallback = Mapper::Collect, .nMaxMappers = 1, .nMaxBars = 4};
    // Here the unit stands alone, without the transforms around it that Graph provides.
    EXPECT_TRUE(log.Reported(CTestEngine(OneUnit(EProcessorKind::SonicMapper, &fewBars)).Status(),
                             Result::InvalidParameter, "Signal layout incompatible with SonicMapper"));
    const Mapper mapper(fewBars);
    ASSERT_OK(mapper.engine.Status());
    const auto write = [&](std::vector<MapperDomainConfig> mappers, std::uint64_t bars = 4) {
        return mapper.engine.Unit().WriteUserSettings(UserSettings{.mappers = std::move(mappers), .nBars = bars});
    };
    EXPECT_TRUE(log.Reported(write({}), Result::OutOfBounds, "member nMappers"));
    EXPECT_TRUE(log.Reported(write({{}, {}}), Result::OutOfBounds, "member nMappers"));
    EXPECT_TRUE(log.Reported(write({{}}, 1), Result::OutOfBounds, "member nBars"));
    EXPECT_TRUE(log.Reported(write({{}}, 5), Result::OutOfBounds, "member nBars"));
    // The all-zero filter has a leading denominator of 0 and so no usable response; the others
    // carry a NaN in the denominator and in the numerator.
    for (const BiQuadCoef& refused : {BiQuadCoef{}, BiQuadCoef{1, kNaN, 0, 1, 0, 0}, BiQuadCoef{1, 0, 0, 1, 0, kNaN}})
        EXPECT_TRUE(log.Reported(write({{.nBiquads = 1, .biquads = {refused}}}), Result::InvalidParameter,
                                 "Invalid BiQuad coefficients"));

    // One field changes per entry, so several fail only against another field's default: 4000 Hz
    // as uColdFreq clashes with uHotFreq, and a NaN in fMaxdB shows up in its comparison with
    // fRefdB.
    const std::pair<MapperDomainConfig, std::string> cases[] = {
        {{.nBiquads = 9}, "member nBiquads"},
        {{.uColdFreq = 9}, "member uColdFreq"},
        {{.uColdFreq = 4000}, "uColdFreq and uHotFreq are incompatible"},
        {{.uHotFreq = 24001}, "member uHotFreq"},
        {{.fMindB = kNaN}, "member fMindB"},
        {{.fRefdB = -70}, "fMindB and fRefdB are incompatible"},
        {{.fMaxdB = kNaN}, "fRefdB and fMaxdB are incompatible"},
        {{.fMaxdB = 33}, "member fMaxdB"},
        {{.fRefVal = 1}, "member fRefVal"},
        {{.fTempSmoothTime = kNaN}, "member fTempSmoothTime"},
        {{.fPeakSmoothTime = 0}, "member fPeakSmoothTime"},
        {{.discrLvl = 7}, "member discrLvl"},
        {{.fMinVal = 1}, "member fMinVal"}};
    for (const auto& [config, text] : cases)
        EXPECT_TRUE(log.Reported(write({config}), Result::OutOfBounds, text));
}

} // namespace
} // namespace OrvaneXPE2::SBP::SonicMapper
