/*
 * Checks the embedded room responses for each room index and both sides. Before each test the
 * fixture unpacks both sides in one go into m_sides; one test reads the packed data again in
 * pieces and expects the same taps, and the others measure the unpacked taps. They look at level,
 * spectrum, decay, echo density and the likeness of the sides, mostly through Dot, which gives an
 * energy when a span meets itself and a correlation when it meets another.
 */
#include "tests/clients/data/responses.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <numeric>

namespace OrvaneClients {
namespace {

using namespace Testing;
using Taps = std::span<const float>;

// Stops at the end of the shorter span, which lets callers pair the first 96 taps or a lagged side
// with a full one.
double Dot(Taps a, Taps b)
{
    return std::inner_product(a.begin(), a.begin() + std::min(std::ssize(a), std::ssize(b)), b.begin(), 0.0);
}

class EmbeddedRoom : public testing::TestWithParam<std::int32_t> {
protected:
    void SetUp() override
    {
        // The room index picks the expected length, so the table needs an entry for each index
        // below kEmbeddedRoomCount.
        constexpr std::array<std::size_t, 6> kTaps{7192, 20079, 55960, 47849, 96000, 95093};
        for (const std::int32_t side : {0, 1}) {
            ASSERT_OK(UnpackEmbeddedDataSet(*GetEmbeddedDataSet(GetParam(), side), m_sides[side]));
            ASSERT_EQ(m_sides[side].size(), kTaps[GetParam()]);
        }
    }

    // Multiplies before it divides: of 7192 taps, tenth 9 starts at 6472 and takes 719, which
    // leaves out the last tap and stays within the span.
    static Taps Tenth(Taps taps, std::size_t index) { return taps.subspan(taps.size() * index / 10, taps.size() / 10); }

    std::array<Common::AlignedVector<float>, 2> m_sides;
};

TEST_P(EmbeddedRoom, ReadsTheSameInPieces)
{
    for (const std::int32_t side : {0, 1}) {
        const auto packed = GetPackedRoom(GetParam(), side);
        ASSERT_EQ(packed->Count(), m_sides[side].size());
        std::unique_ptr<OrvaneXPE2::APackedTaps::AReader> reader;
        ASSERT_OK(packed->Open(reader));
        std::vector<float> taps(packed->Count());
        for (std::size_t first = 0; first < taps.size(); first += 1000)
            ASSERT_OK(reader->Read(std::span(taps).subspan(first, std::min<std::size_t>(1000, taps.size() - first))));
        EXPECT_TRUE(std::ranges::equal(taps, m_sides[side]));

        // One more is more than the data holds.
        const CLogCapture log;
        float beyond = 0;
        EXPECT_EQ(reader->Read({&beyond, 1}), Result::ThirdPartyError);
    }
    EXPECT_EQ(GetPackedRoom(kEmbeddedRoomCount, 0), nullptr);
}

TEST_P(EmbeddedRoom, IsFifteenDecibelsDownAndEvenWithNoDirectSound)
{
    for (const Taps taps : m_sides) {
        EXPECT_NEAR(PowerDb(Dot(taps, taps)), -15, 0.1);
        // Dot stops after 96 taps, so this is the sum of their squares, which is 0 only if they
        // are silent.
        EXPECT_EQ(Dot(taps.first(96), taps), 0);
        for (const double hz : {100, 200, 400, 800, 1600, 3200})
            EXPECT_NEAR(BandDb(taps, hz, 2 * hz), -11.5, 3) << hz << " Hz";
    }
}

TEST_P(EmbeddedRoom, DiesAwayWithinItsLengthHighsFirst)
{
    for (const Taps taps : m_sides) {
        const auto levelDb = [&](std::size_t tenth) {
            return PowerDb(Dot(Tenth(taps, tenth), Tenth(taps, tenth)) / Dot(taps, taps));
        };
        for (std::size_t tenth = 1; tenth < 6; ++tenth)
            EXPECT_NEAR(levelDb(tenth - 1) - levelDb(tenth), 8, 3.5) << "tenth " << tenth;
        EXPECT_LT(levelDb(9), -60);

        const auto fallDb = [&](double lowHz, double highHz) {
            return BandDb(Tenth(taps, 0), lowHz, highHz) - BandDb(Tenth(taps, 3), lowHz, highHz);
        };
        EXPECT_GT(fallDb(8000, 16000), fallDb(400, 1600) + 6);
    }
}

TEST_P(EmbeddedRoom, StartsWithSingleReflectionsAndGrowsDense)
{
    // Gaussian noise has a kurtosis of 3; separate echoes have far more.
    const auto kurtosis = [](Taps taps) {
        const double fourth = std::transform_reduce(taps.begin(), taps.end(), 0.0, std::plus(),
                                                    [](double tap) { return std::pow(tap, 4); });
        // A lone tap of 1 among 100 gives 1 * 100 / 1 = 100, while taps all of one size give 1.
        return fourth * static_cast<double>(taps.size()) / std::pow(Dot(taps, taps), 2);
    };
    for (const Taps taps : m_sides) {
        // Zeros before the first reflection would count as taps and raise the kurtosis by
        // themselves.
        const Taps heard(std::ranges::find_if(taps, [](float tap) { return tap != 0; }), taps.end());
        EXPECT_GT(kurtosis(heard.first(taps.size() / 50)), 4.5);
        EXPECT_LT(kurtosis(Tenth(taps, 2)), 4.5);
    }
}

TEST_P(EmbeddedRoom, SidesAreUncorrelated)
{
    const Taps left = m_sides[0];
    const Taps right = m_sides[1];
    // The left energy serves for both sides, as another test holds each to about -15 dB.
    const double energy = Dot(left, left);
    EXPECT_LT(std::abs(Dot(left, right)) / energy, 0.03);
    for (std::size_t lag = 1; lag <= 48; ++lag) {
        EXPECT_LT(std::abs(Dot(left.subspan(lag), right)) / energy, 0.15) << lag;
        EXPECT_LT(std::abs(Dot(left, right.subspan(lag))) / energy, 0.15) << lag;
    }
}

INSTANTIATE_TEST_SUITE_P(All, EmbeddedRoom, testing::Range(0, kEmbeddedRoomCount));

} // namespace
} // namespace OrvaneClients
