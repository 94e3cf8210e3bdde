/*
 * Compares the multiband compressor with a plain model in double precision, and checks what needs
 * no model: splits that sum flat, clean changes of the band count, channel changes and flushes.
 * `Model` splits each channel with `BandOf`, tracks one gain per band over windowed frames and
 * overlap-adds the frames into the output. Gains carry over from block to block, so the model's
 * blocks and bypass range have to line up with those that the engine runs, which is what
 * `RunChanging` provides.
 */
#include "engine/processors/dynamics/mb_compressor.h"
#include "tests/engine/processors/compressor_model.h"
#include "tests/engine/test_engine.h"

namespace OrvaneXPE2::SBP::MBCompressor {
namespace {

using namespace Testing;
using namespace CompressorModel;
using SignalPrimitives::BiQuadType;

constexpr std::size_t kBlocks = 42;

/// Every band differs, and the third is not compressed.
UserSettings Busy(std::size_t bands)
{
    // Seven crossovers serve up to eight bands; with fewer bands the model uses only the first
    // `bands - 1`.
    UserSettings settings{bands, {}, {100, 300, 800, 2000, 4000, 8000, 16000}};
    for (std::size_t band = 0; band < bands; ++band) {
        const auto n = static_cast<float>(band);
        // Band 2, for example, gets -22, -29, 1, 0.04 and 0.1, followed by 1.6 and 0.9.
        settings.aCompressor[band] = {
            {-20 - n, -25 - 2 * n, band == 2 ? 1 : 0.2f + n / 10, 0.02f + n / 100, 0.1f}, 2 - n / 5, 0.5f + n / 5};
    }
    return settings;
}

Samples BandOf(Samples signal, std::size_t band, const UserSettings& settings)
{
    // For band 2 of 5 in `Busy` this means high-pass at 100 and 300, low-pass at 800 and all-pass
    // at 2000. The all-pass gives a lower band the phase shift that the bands above it get from
    // that split, so that the sum stays flat. With one band the loop does nothing.
    for (std::size_t bound = 0; bound + 1 < settings.nBands; ++bound) {
        const BiQuadType type = bound < band    ? BiQuadType::HighPass
                                : bound == band ? BiQuadType::LowPass
                                                : BiQuadType::AllPass;
        for (int pass = 0; pass < (type == BiQuadType::AllPass ? 1 : 2); ++pass)
            signal = Filtered(signal, Designed({type, settings.afFreqBounds[bound]}));
    }
    return signal;
}

/// The blocks from `bypassFrom` up to `bypassTo` are bypassed.
std::vector<Samples> Model(const Channels& input, const UserSettings& settings, double unitGain, std::size_t bypassFrom,
                           std::size_t bypassTo)
{
    std::vector<Samples> output(input.size(), Samples(input[0].size()));
    const auto isBypassed = [=](std::size_t block) { return block >= bypassFrom && block < bypassTo; };
    for (std::size_t band = 0; band < settings.nBands; ++band) {
        const CompressorSettings& compressor = settings.aCompressor[band];
        std::vector<Samples> bands, signals;
        for (const Signal& channel : input) {
            // `bands` stays unscaled for the output; `signals` carries the pre-gain and only feeds
            // the level measurement.
            bands.push_back(BandOf(Widened(channel), band, settings));
            Samples& signal = signals.emplace_back(bands.back());
            for (std::size_t i = 0; i < signal.size(); ++i)
                signal[i] *= isBypassed(i / kBlock) ? 1 : compressor.fPreGain;
        }

        double gain = 1;
        for (std::size_t block = 0; block < kBlocks; ++block) {
            // There is one power for all channels, so that they share the gain of the band.
            double power = 0;
            for (const Samples& signal : signals)
                power += Energy(Windowed(Frame(signal, block))) / kWindowEnergy;
            power /= settings.bChanAvgLevel ? static_cast<double>(input.size()) : 1;
            // The gain builds on that of the previous block. A bypassed block resets it to 1, so
            // after a bypass of blocks 10 to 13 it starts afresh at block 14.
            gain = isBypassed(block) ? 1 : NextGain(gain, power, compressor, {.fAttack = 0});
            // The pre-gain is applied here because the frames come from the unscaled `bands`; a
            // bypass leaves out the unit's gain as well.
            const double applied = isBypassed(block) ? 1 : gain * unitGain * compressor.fPostGain * compressor.fPreGain;
            for (std::size_t channel = 0; channel < input.size(); ++channel)
                OverlapAdd(Frame(bands[channel], block), applied, block, output[channel]);
        }
    }
    return output;
}

/// Runs `input`, and calls `change` with the index of each block just before the unit gets it.
template <class Change>
Channels RunChanging(const CTestEngine& engine, const Channels& input, Change change)
{
    // The engine runs a block when the next one begins: piece 5 sets off block 4, so `change` gets
    // 4, and nothing is called for piece 0.
    return engine.RunInPieces(input, kBlock, [&](std::size_t block) {
        if (block > 0)
            change(block - 1);
    });
}

TEST(MBCompressor, FollowsItsModelThroughRewritesAndABypass)
{
    const std::pair<std::size_t, std::size_t> channelsAndBands[] = {{1, 1}, {1, 8}, {2, 5}, {3, 2}, {6, 4}, {8, 3}};
    for (const auto& [channels, bands] : channelsAndBands) {
        UserSettings settings = Busy(bands);
        // Covers both ways of measuring: the power is summed for up to three channels and averaged
        // for six and eight.
        settings.bChanAvgLevel = channels > 3;
        const CTestEngine engine(OneUnit(EProcessorKind::MBCompressor), {Bit(channels) - 1, Bit(channels) - 1});
        ASSERT_OK(engine.Unit().SetGain(0.7f));

        const Channels input = Staircase(channels, kBlocks);
        // Rewriting equal settings before each block must leave the running gains alone.
        const Channels output = RunChanging(engine, input, [&](std::size_t block) {
            EXPECT_OK(engine.Unit().WriteUserSettings(settings));
            EXPECT_OK(engine.Unit().Bypass(block >= 10 && block < 14));
        });
        const std::vector<Samples> expected = Model(input, settings, 0.7, 10, 14);
        for (std::size_t channel = 0; channel < channels; ++channel)
            EXPECT_LT(WorstErrorDb(output[channel], expected[channel]), -100) << channels << " channels, " << bands;
    }
}

TEST(MBCompressor, BandsSumFlatAtEveryRateEvenWithCrossoversThatItCannotHold)
{
    // The defaults' top crossover lies above half of the lowest rates.
    const UserSettings cases[] = {{}, {6, {}, {1e-6f, 2000, 4000, 8000, 16000}}};
    for (const auto& [settings, bypassed] : {std::pair{cases[0], false}, {cases[0], true}, {cases[1], false}}) {
        // At 4000 Hz half the rate is 2000, so four of the five crossovers of the six-band case
        // lie at or above it.
        for (const std::uint32_t rate : {4000, 8000, 12000, 16000, 22050, 32000, 44100, 192000}) {
            const CTestEngine engine(OneUnit(EProcessorKind::MBCompressor), {0x1, 0x1});
            ASSERT_OK(engine.Unit().WriteUserSettings(settings));
            ASSERT_OK(engine.Unit().Bypass(bypassed));
            engine.Run({Noise(4 * kBlock, 1)});
            ASSERT_OK(engine->ChangeFrequency(rate));

            const Signal response = engine.Run({Impulse(8 * kBlock)})[0];
            for (const double share : {0.001, 0.05, 0.2, 0.35, 0.49})
                EXPECT_NEAR(ToDb(std::abs(ResponseAt(response, share * rate, rate))), 0, 0.01)
                    << settings.nBands << " bands, bypassed " << bypassed << ", " << rate << " Hz, " << share;
        }
    }
}

TEST(MBCompressor, NeitherDropsNorReplaysBandsWhenTheirNumberChanges)
{
    const CTestEngine switched(OneUnit(EProcessorKind::MBCompressor), {0x1, 0x1}),
        steady(OneUnit(EProcessorKind::MBCompressor), {0x1, 0x1});
    Signal input = Sine(4 * kBlock, 12000, 48000);
    input.resize(16 * kBlock);
    const Signal output = RunChanging(switched, {input}, [&](std::size_t block) {
        if (block == 4 || block == 8) {
            EXPECT_OK(switched.Unit().WriteUserSettings(UserSettings{block == 4 ? 2u : 4u}));
        }
    })[0];
    const Signal unswitched = steady.Run({input})[0];
    // Every split sums flat: a change of split is heard neither as a gap nor as a band that plays twice.
    for (std::size_t block = 3; block < 6; ++block)
        EXPECT_NEAR(RmsDb(std::span(output).subspan(block * kBlock, kBlock)), -9.03, 0.01) << block;
    // Block 6 is the fade after the sine; a replayed band would push it above that of the unit
    // which never switched.
    EXPECT_LE(Peak(std::span(output).subspan(6 * kBlock, kBlock)),
              Peak(std::span(unswitched).subspan(6 * kBlock, kBlock)) * 1.01);
    // The input has been silent since block 4, so bands that join at block 8 must not bring back
    // older sound.
    EXPECT_LT(Peak(std::span(output).subspan(8 * kBlock)), 1e-4);
}

TEST(MBCompressor, PlaysOnWhenChannelsJoinAndIsSilentAfterAFlush)
{
    const CTestEngine steady(OneUnit(EProcessorKind::MBCompressor), {0x2, 0x2});
    const CTestEngine widened(OneUnit(EProcessorKind::MBCompressor), {0x3F, 0x2});
    const Signal noise = Noise(4 * kBlock, 1), silence(noise.size());
    const Channels surround = {silence, noise, silence, silence, silence, silence};
    for (const CTestEngine* engine : {&steady, &widened})
        ASSERT_OK(engine->Unit().WriteUserSettings(Busy(5)));
    EXPECT_LT(ErrorDb(widened.Run(surround)[0], steady.Run({noise})[0]), -120);

    // Both engines drop the block that they hold, but only one of the units gets new channels.
    ASSERT_OK(steady->ChangeChannelMasks(0x2, 0x3));
    ASSERT_OK(widened->ChangeChannelMasks(0x3F, 0x3F));
    EXPECT_LT(ErrorDb(widened.Run(surround)[1], steady.Run({noise})[1]), -120);

    steady->Flush();
    // The comparison is exact: after the flush not even a faint tail of the noise may remain.
    EXPECT_EQ(steady.Run({silence})[1], silence);
}

} // namespace
} // namespace OrvaneXPE2::SBP::MBCompressor
