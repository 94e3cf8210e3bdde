#include "engine/processors/voice/ambient_nr.h"
#include "tests/engine/test_engine.h"
#include "tests/support/reference_dft.h"

namespace OrvaneXPE2::SBP::AmbientNR {
namespace {

using namespace Testing;

constexpr std::size_t kBlock = 512;
constexpr double kRate = 48000;
constexpr std::size_t kSecond = 94 * kBlock;

/// A mono engine that keeps the levels it is told.
struct Reducer {
    explicit Reducer(UserSettings settings, const StaticSettings* statics = nullptr)
        : engine(OneSpectralUnit(EProcessorKind::ForwardWindowed, EProcessorKind::AmbientNR, statics), {0x1, 0x1},
                 &levelsDb)
    {
        levelsDb.reserve(2000);
        settings.notifCallback = [](void* context, const float* levelDb) {
            static_cast<Signal*>(context)->push_back(*levelDb);
        };
        EXPECT_OK(engine.Unit().WriteUserSettings(settings));
        engine->Reset();
    }

    Signal levelsDb;
    CTestEngine engine;
};

/// Settings that hold from a block on, with the window of their statistics period.
struct Phase {
    std::size_t fromBlock;
    UserSettings settings;
    std::size_t window;
};

/// Searches the whole window in every block, and measures the noise on its samples. A new window starts with the
/// minimum of the old one's last block, and keeps it until it has seen as many blocks of its own.
Signal Reference(const Signal& input, std::span<const Phase> phases, std::vector<double>& levelsDb,
                 std::size_t block = kBlock, double rate = kRate)
{
    const auto coef = [&](float seconds) { return 1 - std::exp(-3 / (seconds * rate / double(block))); };
    std::vector<Complexes> spectra = ShortTimeSpectra(input, block);
    std::vector<std::vector<double>> noisy(block + 1);
    std::vector<double> noise(block + 1), least(block + 1), carried(block + 1);
    const Phase* phase = phases.data();
    std::size_t windowStart = 0; // the block at which the window in use began
    for (std::size_t index = 0; index < spectra.size(); ++index) {
        if (phase + 1 != phases.data() + phases.size() && phase[1].fromBlock == index) {
            ++phase;
            if (phase->window != phase[-1].window) {
                carried = least;
                windowStart = index;
            }
        }
        const UserSettings& settings = phase->settings;
        const std::size_t seen = index - windowStart + 1;
        const bool carries = windowStart != 0 && seen <= phase->window;
        Complexes& spectrum = spectra[index];
        Complexes noiseSpectrum;
        for (std::size_t bin = 0; bin <= block; ++bin) {
            std::vector<double>& past = noisy[bin];
            const double power = std::norm(spectrum[bin]);
            past.push_back(std::lerp(past.empty() ? 0 : past.back(), power, coef(settings.fNsyPowAvgTime)));
            least[bin] = std::ranges::min(std::span(past).last(std::min(phase->window, seen)));
            if (carries)
                least[bin] = std::min(least[bin], carried[bin]);
            noise[bin] = std::lerp(noise[bin], std::min(least[bin], power), coef(settings.fSNRAvgTime));

            const double share = noise[bin] / (power + 0x1p-46);
            noiseSpectrum.push_back(spectrum[bin] * std::sqrt(share));
            spectrum[bin] *=
                std::pow(std::max<double>(1 - settings.fOverFactor * share, settings.fFloor), settings.fLevel / 2);
        }
        double energy = 0;
        for (const double sample : RealInverse(noiseSpectrum))
            energy += sample * sample;
        levelsDb.push_back(10 * std::log10(energy / double(block)));
    }
    return Resynthesized(spectra);
}

Signal Reference(const Signal& input, const UserSettings& settings, std::size_t window, std::vector<double>& levelsDb,
                 std::size_t block = kBlock, double rate = kRate)
{
    const Phase phase{0, settings, window};
    return Reference(input, {&phase, 1}, levelsDb, block, rate);
}

TEST(AmbientNR, MatchesADoublePrecisionComputation)
{
    const struct {
        UserSettings settings;
        std::uint64_t maxSamples;
        std::size_t window;
    } cases[] = {{{}, 96000, 94},
                 {{0.05f, 0.3f, 0.1f, 4, 0.6f, SBPPeriod::Samples(10 * kBlock + 1)}, 96000, 11},
                 {{.fOverFactor = 2}, 20 * kBlock, 20},
                 {{.fLevel = 0}, 0, 1}};

    // Noise that swells and fades, with something in the outer two bins.
    Signal input = Noise(3 * kSecond, 1, 0.1f);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = input[i] * (1.1f + std::sin(static_cast<float>(i) / 6000)) + (i % 2 != 0 ? 0.03f : 0.01f);

    for (auto [settings, maxSamples, window] : cases) {
        SCOPED_TRACE(window);
        settings.fNotifThreshold_dB = 0;
        const StaticSettings statics{.nMaxStatSamples = maxSamples};
        Reducer reducer(settings, &statics);
        std::vector<double> levelsDb;
        EXPECT_LT(ErrorDb(reducer.engine.Run({input})[0], Reference(input, settings, window, levelsDb)), -100);

        // The last block is still waiting in the engine.
        ASSERT_EQ(reducer.levelsDb.size(), levelsDb.size() - 1);
        for (std::size_t block = 0; block < reducer.levelsDb.size(); ++block)
            ASSERT_NEAR(reducer.levelsDb[block], levelsDb[block], 1e-3) << block;
        EXPECT_EQ(reducer.engine.Unit().ReadUserSettings<UserSettings>()->fNoiseLeveldB, reducer.levelsDb.back());
    }
}

TEST(AmbientNR, NewTimeConstantsAndPeriodsTakeEffectAtTheNextBlockWithoutStartingAfresh)
{
    constexpr std::size_t kChange = 150;
    const UserSettings plain{.fNotifThreshold_dB = 0};
    const UserSettings slow{.fNsyPowAvgTime = 0.2f, .fSNRAvgTime = 0.05f, .fNotifThreshold_dB = 0};
    const UserSettings quick{.fNsyPowAvgTime = 0.05f,
                             .fSNRAvgTime = 0.3f,
                             .statPeriod = SBPPeriod::Samples(10 * kBlock + 1),
                             .fNotifThreshold_dB = 0};
    const struct {
        const char* name;
        Phase before;
        Phase after;
    } cases[] = {{"time constants", {0, plain, 94}, {kChange, slow, 94}},
                 {"a shorter period", {0, slow, 94}, {kChange, quick, 11}},
                 {"a longer period", {0, quick, 11}, {kChange, slow, 94}}};

    Signal input = Noise(3 * kSecond, 1, 0.1f);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] *= 1.1f + std::sin(static_cast<float>(i) / 6000);
    for (const auto& [name, before, after] : cases) {
        SCOPED_TRACE(name);
        Reducer reducer(before.settings);
        Signal output = reducer.engine.Run({Signal(input.begin(), input.begin() + kChange * kBlock)})[0];
        ASSERT_OK(reducer.engine.Unit().WriteUserSettings(after.settings));
        const Signal rest = reducer.engine.Run({Signal(input.begin() + kChange * kBlock, input.end())})[0];
        output.insert(output.end(), rest.begin(), rest.end());

        // Apart from the few blocks in which the old settings fade into the new.
        std::vector<double> levelsDb;
        const Phase phases[] = {before, {after.fromBlock - 1, after.settings, after.window}};
        const Signal expected = Reference(input, phases, levelsDb);
        const std::size_t fadeStart = (kChange - 2) * kBlock, fadeEnd = (kChange + 4) * kBlock;
        EXPECT_LT(ErrorDb(std::span(output).first(fadeStart), std::span(expected).first(fadeStart)), -100);
        EXPECT_LT(ErrorDb(std::span(output).subspan(fadeEnd), std::span(expected).subspan(fadeEnd)), -100);
    }
}

TEST(AmbientNR, StartsAfreshOnANewRateAndBlockSize)
{
    // One second is 173 blocks of 256 frames at 44100 Hz, within the 375 blocks that hold 96000 frames.
    const Signal input = Mixed(Noise(kSecond, 1, 0.1f), Sine(kSecond, 700, 44100, 0.2));
    const UserSettings settings{.fLevel = 0.7f, .fNotifThreshold_dB = 0};
    Reducer reducer(settings);
    reducer.engine.Run({Noise(kSecond, 2, 0.3f)});
    ASSERT_OK(reducer.engine->ChangeFrequency(44100));
    ASSERT_OK(reducer.engine->ChangeBlockSize(256));
    reducer.levelsDb.clear();

    std::vector<double> levelsDb;
    EXPECT_LT(ErrorDb(reducer.engine.Run({input})[0], Reference(input, settings, 173, levelsDb, 256, 44100)), -100);
    ASSERT_EQ(reducer.levelsDb.size(), levelsDb.size() - 1);
    for (std::size_t block = 0; block < reducer.levelsDb.size(); ++block)
        ASSERT_NEAR(reducer.levelsDb[block], levelsDb[block], 1e-3) << block;
}

TEST(AmbientNR, LowersNoiseAndKeepsAToneEvenAfterAbsurdInput)
{
    for (const float before : {0.0f, 1e15f, 1e30f}) {
        SCOPED_TRACE(before);
        Reducer reducer({});
        ASSERT_OK(reducer.engine.Unit().SetGain(2));
        reducer.engine.Run({Noise(2 * kSecond, 2, before)});

        const Signal noise = Noise(4 * kSecond, 1, 0.01f);
        const Signal quiet = reducer.engine.Run({noise})[0];
        EXPECT_NEAR(RmsDb(std::span(quiet).last(kSecond)) - ToDb(2), RmsDb(noise) - 20, 1);

        const Signal tone = reducer.engine.Run({Mixed(Sine(kSecond / 2, 1000, kRate, 0.25), noise)})[0];
        EXPECT_NEAR(ToneDb(std::span(tone).last(kSecond / 4), 1000, kRate), ToDb(0.5), 0.1);
    }
}

TEST(AmbientNR, ReportsTheFirstLevelAndThenOnlyChanges)
{
    const Signal input = Mixed(Noise(2 * kSecond, 1, 0.001f), Delayed(Noise(2 * kSecond, 2, 0.1f), kSecond / 2));
    Reducer always({.fNotifThreshold_dB = 0}), onChange({}), once({.fNotifThreshold_dB = 1000});
    for (const Reducer* reducer : {&always, &onChange, &once})
        reducer->engine.Run({input});

    Signal expected = {always.levelsDb.front()};
    EXPECT_EQ(once.levelsDb, expected);
    for (const float levelDb : always.levelsDb) {
        if (std::abs(levelDb - expected.back()) >= 3)
            expected.push_back(levelDb);
    }
    EXPECT_GT(expected.size(), 5u);
    EXPECT_EQ(onChange.levelsDb, expected);
}

TEST(AmbientNR, RefusesBadSettingsAndASecondChannel)
{
    const std::pair<UserSettings, std::string> cases[] = {{{.fNsyPowAvgTime = 0, .fFloor = 0}, "fNsyPowAvgTime"},
                                                          {{.fSNRAvgTime = NAN}, "fSNRAvgTime"},
                                                          {{.fFloor = 0}, "fFloor"},
                                                          {{.fOverFactor = 0}, "fOverFactor"},
                                                          {{.fLevel = -1}, "fLevel"},
                                                          {{.statPeriod = SBPPeriod::Seconds(1e-5f)}, "statPeriod"},
                                                          {{.statPeriod = SBPPeriod::Seconds(NAN)}, "statPeriod"},
                                                          {{.fNotifThreshold_dB = NAN}, "fNotifThreshold_dB"}};
    CLogCapture log;
    const Reducer reducer({});
    for (const auto& [settings, member] : cases)
        EXPECT_TRUE(log.Reported(reducer.engine.Unit().WriteUserSettings(settings), Result::OutOfBounds,
                                 "Invalid setting member " + member));
    EXPECT_TRUE(log.Reported(reducer.engine->ChangeChannelMasks(0x3, 0x3), Result::InvalidParameter,
                             "Signal layout incompatible with AmbientNR block processor"));
}

} // namespace
} // namespace OrvaneXPE2::SBP::AmbientNR
