// The measures by which the switches of the catalogue are judged: their filters against the closed forms, their
// programmes against their own bands, and the cases against the catalogue.
#include "tests/clients/switch_measures.h"

#include "foundation/text.h"

#include <cmath>
#include <numbers>

namespace Testing {
namespace {

constexpr std::uint32_t kRates[] = {44100, 48000, 96000};

/// The amplitude of a sine of whole hertz through the filter, over its second second.
double SineGainDb(const CBandFilter& filter, double hz, std::uint32_t rate)
{
    std::vector<double> sine(2 * rate);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    filter.Filter(sine);
    std::complex<double> sum = 0;
    for (std::size_t i = rate; i < sine.size(); ++i)
        sum += sine[i] * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    return 20 * std::log10(2 * std::abs(sum) / rate);
}

std::vector<std::vector<double>> Filtered(const Channels& channels, const CBandFilter& filter)
{
    std::vector<std::vector<double>> band;
    for (const Signal& channel : channels)
        filter.Filter(band.emplace_back(channel.begin(), channel.end()));
    return band;
}

TEST(SwitchMeasures, TheBandsAreButterworthFiltersOfTheirOrders)
{
    const struct {
        Probe probe;
        std::initializer_list<double> hz;
    } bands[] = {{Probe::Click, {3001, 6001, 7999, 8000, 9001, 12001, 20001}},
                 {Probe::Thump, {31, 100, 149, 150, 151, 400, 1000}}};
    for (const std::uint32_t rate : kRates) {
        for (const auto& [probe, frequencies] : bands) {
            const CBandFilter filter(rate, probe);
            for (const double hz : frequencies) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, a sine of " << hz << " Hz");
                const double expectedDb = 10 * std::log10(filter.PowerGain(hz));
                EXPECT_NEAR(SineGainDb(filter, hz, rate), expectedDb, 0.01);
            }
            // The edge is where half the power passes, and the stop bands are as deep as the orders make them.
            EXPECT_NEAR(filter.PowerGain(probe == Probe::Click ? 8000 : 150), 0.5, 1e-12);
        }
        EXPECT_LT(10 * std::log10(CBandFilter(rate, Probe::Click).PowerGain(1000)), -180);
        EXPECT_LT(10 * std::log10(CBandFilter(rate, Probe::Thump).PowerGain(2000)), -170);
    }
}

TEST(SwitchMeasures, EachProgrammeHasNothingInTheBandOfItsProbe)
{
    for (const std::uint32_t rate : kRates) {
        for (const Probe probe : {Probe::Click, Probe::Thump}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, probe " << static_cast<int>(probe));
            // Twice over, so that the filter has settled, and the seam where it repeats lies inside.
            Channels twice = BandNoise(rate, probe);
            for (Signal& channel : twice)
                channel.insert(channel.end(), channel.begin(), channel.end());
            const std::size_t half = twice[0].size() / 2;
            const double level = RmsOf(twice, 0, twice[0].size());
            EXPECT_NEAR(20 * std::log10(level), -20, 0.5);
            const double insideDb = BandPeakDb(Filtered(twice, CBandFilter(rate, probe)), half / 2, half, level);
            EXPECT_LT(insideDb, probe == Probe::Click ? -120 : -140);
        }
    }
}

TEST(SwitchMeasures, AStepInEitherBandIsSeen)
{
    constexpr std::uint32_t kRate = 48000;
    // A tone below 1 kHz that stops at its crest clicks, once the filter has forgotten its start; a step of a hundredth
    // of the level below 6 kHz thumps.
    Channels tone{Sine(kRate, 400, kRate, 0.1)};
    std::fill(tone[0].begin() + kRate / 2 + 30, tone[0].end(), 0.0f);
    const double level = RmsOf(tone, 0, kRate / 2);
    EXPECT_LT(BandPeakDb(Filtered(tone, CBandFilter(kRate, Probe::Click)), kRate / 4, kRate / 4, level), -110);
    EXPECT_GT(BandPeakDb(Filtered(tone, CBandFilter(kRate, Probe::Click)), kRate / 2, kRate / 2, level), -20);

    Channels noise = {BandNoise(kRate, Probe::Thump)[0]};
    const std::size_t half = noise[0].size() / 2;
    for (std::size_t i = half; i < noise[0].size(); ++i)
        noise[0][i] += 0.001f;
    const std::vector<std::vector<double>> low = Filtered(noise, CBandFilter(kRate, Probe::Thump));
    EXPECT_LT(BandPeakDb(low, half / 2, half / 2, 0.1), -140);
    EXPECT_NEAR(BandPeakDb(low, half, half, 0.1), -40, 1.5); // the step's overshoot
}

using SwitchCases = CClientFixture;

TEST_F(SwitchCases, EveryControlSettingOfEveryChainIsSwitchedOrSaysWhyNot)
{
    const std::vector<SettingSet> read = ReadSettings(m_log);
    ASSERT_EQ(read.size(), Chains().size());
    // What the chains are known to read, and not to read.
    EXPECT_TRUE(read[0][kOvSet_EQ1kHzGainDB]);
    EXPECT_TRUE(read[0][kOvSet_Device3DDatabaseId]);
    EXPECT_FALSE(read[0][kOvSet_MasterOutputGainDB]);
    EXPECT_TRUE(read[7][kOvSet_MasterOutputGainDB]);
    EXPECT_FALSE(read[7][kOvSet_EQ1kHzGainDB]);
    EXPECT_TRUE(read[7][kOvSet_CorrectionState]);
    EXPECT_FALSE(read[4][kOvSet_EQ1kHzGainDB]);
    EXPECT_TRUE(read[6][kOvSet_CapMBCompBandNbr]);
    EXPECT_TRUE(read[3][kOvSet_CommunicationFilter1FreqHz]);

    const CatalogueCases catalogue = CatalogueSwitches(read);
    for (const auto& [id, reason] : catalogue.unswitched)
        EXPECT_NE(reason, nullptr) << Common::WideToUtf8(Describe(id).name) << " has no case, and no reason why";
    for (const Chain& chain : Chains()) {
        for (const std::uint32_t rate : kRates) {
            EXPECT_TRUE(std::ranges::any_of(
                catalogue.cases,
                [&](const SwitchCase& change) { return change.chain == &chain && change.rate == rate; }))
                << chain.name << " at " << rate;
        }
    }
    // A toggle goes both ways in its case, an enumeration takes every other choice, a number a far and a near value.
    const auto valuesOf = [&](const Chain& chain, SettingId id) {
        std::vector<double> values;
        for (const SwitchCase& change : catalogue.cases) {
            if (change.chain == &chain && change.rate == 48000 && change.there[0].id == id)
                values.push_back(std::get<double>(change.there[0].value));
        }
        return values;
    };
    EXPECT_EQ(valuesOf(Chains()[0], kOvSet_EQState), std::vector<double>{1});
    EXPECT_EQ(valuesOf(Chains()[0], kOvSet_CompressorBandNbr), (std::vector<double>{3, 4}));
    EXPECT_EQ(valuesOf(Chains()[0], kOvSet_EQ1kHzGainDB), (std::vector<double>{12, 1.2}));
    const std::vector<double> bass = valuesOf(Chains()[0], kOvSet_BassBoostFrequencyHz);
    ASSERT_EQ(bass.size(), 2u);
    EXPECT_EQ(bass[0], 20000);
    EXPECT_NEAR(bass[1], 80 * std::pow(250, 0.1), 0.01);
}

} // namespace
} // namespace Testing
