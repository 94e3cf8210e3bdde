/*
 * Unpacks the embedded bases and checks them twice over: as raw chunks, and as filters read back
 * through the engine's own loader. The acoustic tests work on complex gains per frequency, where
 * delays are phases and a sum of paths is plain addition. Base 0 serves as the reference head: the
 * other bases are judged by what their two feeds become after its speaker-to-ear paths. Positive
 * azimuths lie to the left, and frequencies are spaced evenly in pitch so that sums weigh them
 * like pink noise.
 */
#include "engine/filters/spherical_base.h"
#include "tests/clients/data/responses.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace OrvaneClients {
namespace {

using namespace Testing;
using Pair = std::array<std::complex<double>, 2>;
using OrvaneXPE2::IRSphericalBase::CChunk;

// The id must be a known one, since the looked-up record is dereferenced unchecked. A failed
// unpack is recorded but does not stop the test.
Common::AlignedVector<std::byte> Unpacked(std::int32_t id)
{
    Common::AlignedVector<std::byte> bytes;
    EXPECT_OK(UnpackEmbeddedDataSet(*GetEmbeddedBase(id), bytes));
    return bytes;
}

// Compares the whole list of tags, so a missing, extra or reordered child fails. The expectation
// does not end the test, which is why callers index the result with at().
std::vector<CChunk> Children(const CChunk& chunk, const std::vector<std::uint32_t>& expectedTags)
{
    std::vector<CChunk> children;
    std::vector<std::uint32_t> tags;
    for (auto child = chunk.FirstChild(); child; child = child->Next()) {
        children.push_back(*child);
        tags.push_back(static_cast<std::uint32_t>(child->Tag()));
    }
    EXPECT_EQ(tags, expectedTags);
    return children;
}

/// A base as the engine reads it.
class CBase {
public:
    explicit CBase(std::int32_t id) { EXPECT_OK(m_base.FromBinBuffer(Unpacked(id))); }

    std::span<const float> Taps(int azimuthDeg, int channel) const
    {
        // Responses lie in pairs per 5° step: -90° becomes 270°, step 54, hence responses 108 and
        // 109. Angles between steps fall back to the lower one, and none may be below -360°.
        return m_base.Response((azimuthDeg + 360) % 360 / 5 * 2 + channel);
    }

    Pair At(int azimuthDeg, double hz) const
    {
        return {ResponseAt(Taps(azimuthDeg, 0), hz), ResponseAt(Taps(azimuthDeg, 1), hz)};
    }

    double Power(int azimuthDeg, double hz) const
    {
        // Adds the powers of both outputs and ignores their phases.
        const auto [left, right] = At(azimuthDeg, hz);
        return std::norm(left) + std::norm(right);
    }

private:
    OrvaneXPE2::CIRSphericalBase m_base;
};

/// By how much the left ear is louder and earlier, for pink noise within a band.
struct Interaural {
    double levelDb;
    // Positive when the left ear leads, in steps of 0.01 ms.
    double leadMs;
};

Interaural MeasureEars(const std::function<Pair(double)>& earsAt, double lowHz = 500, double highHz = 4000)
{
    constexpr int kLagsPerMs = 100;
    std::array<double, 2 * kLagsPerMs + 1> correlation{};
    std::array<double, 2> power{};
    for (const double hz : Pitches(lowHz, highHz)) {
        const auto [left, right] = earsAt(hz);
        power[0] += std::norm(left);
        power[1] += std::norm(right);
        for (int lag = -kLagsPerMs; lag <= kLagsPerMs; ++lag) {
            // Delaying the left ear by its own lead cancels the phase between the ears at every
            // frequency, so the sum of the real parts peaks at that lag. Leads beyond 1 ms either
            // way cannot be found.
            const std::complex<double> delay = std::polar(1.0, -2 * std::numbers::pi * hz * lag / kLagsPerMs / 1000);
            correlation[lag + kLagsPerMs] += (left * delay * std::conj(right)).real();
        }
    }
    const auto peak = std::ranges::max_element(correlation) - correlation.begin();
    // Index 100 is no delay; a peak at index 170 gives 0.7 ms.
    return {PowerDb(power[0] / power[1]), static_cast<double>(peak - kLagsPerMs) / kLagsPerMs};
}

// In plain numbers, which pins the format for the generator and the engine alike.
TEST(EmbeddedBases, HoldOneRingOfStereoResponses)
{
    for (std::int32_t id = 0; id < kEmbeddedBaseCount; ++id) {
        const Common::AlignedVector<std::byte> bytes = Unpacked(id);
        std::array<std::uint32_t, 14> header{};
        std::memcpy(header.data(), bytes.data(), sizeof(header));
        // The 14 words take 56 bytes, which is also the fourth value; the third must match the
        // unpacked size.
        EXPECT_EQ(header, (decltype(header){1, 0, static_cast<std::uint32_t>(bytes.size()), 56, 0, 0, 0xA07795A9,
                                            0x4C728C79, 0xC61E7FAC, 0xA2DD4E32, 0x3, 0, 48000, 2}));

        const std::vector<CChunk> top = Children(CChunk::At(bytes).value(), {33, 17, 49});
        EXPECT_EQ(top.at(0).Field<std::uint32_t>(0), 0U);
        EXPECT_EQ(top.at(0).Field<std::uint32_t>(1), 1U);
        EXPECT_EQ(top.at(2).Field<float>(), 0.0f);
        // 72 points at 5° make the full circle, and two responses in each give the order that
        // CBase::Taps relies on.
        for (const CChunk& point : Children(top.at(2), std::vector<std::uint32_t>(72, 305))) {
            for (const CChunk& response : Children(point, {4401, 4401}))
                EXPECT_EQ(response.Field<std::uint32_t>(), 256U);
        }
    }
}

TEST(EmbeddedBases, HeadphonesPlaceASourceByLevelAndDelay)
{
    const CBase head(0);
    const auto measure = [&](int azimuthDeg) {
        return MeasureEars([&](double hz) { return head.At(azimuthDeg, hz); });
    };

    EXPECT_NEAR(measure(90).leadMs, 0.7, 0.1);
    for (int azimuthDeg = -175; azimuthDeg <= 180; azimuthDeg += 5) {
        // Woodworth's formula for a sphere of the head's size; real ears sit behind its middle.
        const double lateralRad = std::asin(std::sin(azimuthDeg * std::numbers::pi / 180));
        const Interaural ears = measure(azimuthDeg);
        // The arcsine folds the rear onto the front: 150° counts as 30°, so the formula gives 0.27
        // * (0.524 + 0.5) = 0.28 ms. At 90° it gives 0.69 ms.
        EXPECT_NEAR(ears.leadMs, 0.27 * (lateralRad + std::sin(lateralRad)), 0.2) << azimuthDeg;
        // Multiplying by the angle lets one comparison serve both sides: the nearer ear must be
        // louder by at least 3 dB per radian, 4.7 dB at 90°. The small allowance absorbs rounding
        // straight ahead and behind, where both sides are almost zero.
        EXPECT_GE(ears.levelDb * lateralRad, 3 * lateralRad * lateralRad - 1e-6) << azimuthDeg;
    }
}

TEST(EmbeddedBases, HeadphonesHaveFlatBassAndAnEvenAverageOverDirections)
{
    const CBase head(0);
    const double bassDb = BandDb(head.Taps(0, 0), 20, 150);
    for (int azimuthDeg = 0; azimuthDeg < 360; azimuthDeg += 5) {
        for (const double hz : {20, 50, 100, 150})
            EXPECT_NEAR(PowerDb(std::norm(head.At(azimuthDeg, hz)[0])), bassDb, 0.75) << azimuthDeg << ", " << hz;
    }

    // The ring is only a slice of the diffuse field; unequalised, the ear canal would stand 15 dB out.
    for (const double hz : {125, 250, 500, 1000, 2000, 4000, 8000}) {
        double power = 0;
        // Averages power, not decibels, over the 72 directions, one octave at a time.
        for (int azimuthDeg = 0; azimuthDeg < 360; azimuthDeg += 5)
            power += std::pow(10, BandDb(head.Taps(azimuthDeg, 0), hz, 2 * hz) / 10) / 72;
        EXPECT_NEAR(PowerDb(power), bassDb, 2.5) << hz;
    }
}

// Base 0 holds the paths from the speakers to the ears, but for an equaliser that is the same for both ears.
TEST(EmbeddedBases, SpeakersBringASideSourceToTheEarsWithinTheBoostLimit)
{
    struct Case {
        std::int32_t id;
        int speakerDeg;
    };
    const CBase head(0);
    for (const Case& setUp : {Case{1, 30}, Case{2, 10}}) {
        SCOPED_TRACE(setUp.id);
        const CBase base(setUp.id);
        for (const int azimuthDeg : {90, -90}) {
            const auto real = [&](double hz) { return head.At(azimuthDeg, hz); };
            const auto played = [&](double hz) {
                const Pair feeds = base.At(azimuthDeg, hz);
                const Pair left = head.At(setUp.speakerDeg, hz);
                const Pair right = head.At(-setUp.speakerDeg, hz);
                // Each ear hears both speakers, so the crosstalk is part of the sum.
                return Pair{feeds[0] * left[0] + feeds[1] * right[0], feeds[0] * left[1] + feeds[1] * right[1]};
            };
            EXPECT_NEAR(MeasureEars(played).leadMs, MeasureEars(real).leadMs, 0.05);
            EXPECT_NEAR(MeasureEars(played).levelDb, MeasureEars(real).levelDb, 1);
            // Octave by octave, so that opposite errors cannot cancel within the wide band.
            for (const double hz : {500, 1000, 2000})
                EXPECT_NEAR(MeasureEars(played, hz, 2 * hz).levelDb, MeasureEars(real, hz, 2 * hz).levelDb, 1) << hz;
        }

        double largestBoost = 0;
        for (int azimuthDeg = 0; azimuthDeg < 360; azimuthDeg += 5) {
            for (const double hz : Pitches(20, 20000)) {
                const double power = base.Power(azimuthDeg, hz);
                // Limits both the feeds themselves and their excess over the head's response,
                // which catches boosts spent on filling its notches.
                largestBoost = std::max({largestBoost, power, power / head.Power(azimuthDeg, hz)});
            }
        }
        EXPECT_LT(PowerDb(largestBoost), 15);
    }
}

// With virtual surround off, each channel reaches the output at unit power. With it on, widened stereo plays from
// ±90°; 7.1 plays from its default positions, with centre and low-passed subwoofer at half power straight ahead.
// The upmix, left out here, lowers the stereo figure by up to 1 dB more.
TEST(EmbeddedBases, KeepTheLoudnessOfUncorrelatedPinkNoise)
{
    for (std::int32_t id = 0; id < kEmbeddedBaseCount; ++id) {
        const CBase base(id);
        for (const bool weighted : {false, true}) {
            double stereo = 0;
            double surround = 0;
            double off = 0;
            for (const double hz : Pitches(20, 20000)) {
                // Close to the K-weighting of ITU-R BS.1770.
                const double shelf = std::pow(hz / 1680, 4);
                // The low cut passes a quarter of the power at 38 Hz; the shelf rises from 1 to
                // 2.5, about 4 dB.
                const double weight =
                    weighted ? std::pow(hz * hz / (hz * hz + 38 * 38), 2) * (1 + 2.5 * shelf) / (1 + shelf) : 1;
                // A quarter of the power is left at 177 Hz, falling by 24 dB per octave above.
                const double subwoofer = std::pow(1 + std::pow(hz / 177, 4), -2);

                off += weight;
                stereo += weight * (base.Power(90, hz) + base.Power(-90, hz)) / 2;
                // Uncorrelated channels add by power. If every direction had unit power, the eight
                // channels would average 7/8 in the deep bass and 6.5/8 higher up, so the expected
                // figure already sits 0.6 to 0.9 dB below zero.
                surround += weight * base.Power(0, hz) * (1 + subwoofer) / 2 / 8;
                for (const int azimuthDeg : {30, -30, 90, -90, 150, -150})
                    surround += weight * base.Power(azimuthDeg, hz) / 8;
            }
            EXPECT_NEAR(PowerDb(stereo / off), 0, 2) << "base " << id;
            EXPECT_NEAR(PowerDb(surround / off), 0, 2) << "base " << id;
        }
    }
}

} // namespace
} // namespace OrvaneClients
