#include "engine/filters/spherical_base.h"
#include "tests/engine/test_base.h"
#include "tests/support/heap_probe.h"

#include <algorithm>
#include <functional>
#include <map>

namespace OrvaneXPE2 {
namespace {

using namespace Testing;
using namespace FreqWin3DBase;
using IRSphericalBase::kMirrorFlag;
using OrvaneTools::BaseContent;
using OrvaneTools::WriteBase;
using Bytes = std::vector<std::byte>;

// Where the chunks lie in a base of one ring whose responses have 4 taps.
constexpr std::size_t kElevation = 56 + 24;
constexpr std::size_t kPoint = kElevation + 20;
constexpr std::size_t kResponseBytes = 20 + 4 * sizeof(float);
constexpr std::size_t kPointBytes = 16 + 2 * kResponseBytes;
constexpr std::size_t kNext = 8, kFirst = 12, kField = 16;

Bytes Patched(Bytes bytes, std::size_t offset, std::uint32_t word)
{
    std::memcpy(&bytes.at(offset), &word, sizeof(word));
    return bytes;
}

/// A base as a stream of 512-frame blocks sees it.
struct Prepared {
    explicit Prepared(const BaseContent& content)
    {
        EXPECT_OK(source.FromBinBuffer(WriteBase(content)));
        EXPECT_OK(source.CreateFreqWinBase({48000, {}}, base));
    }

    CIRSphericalBase source;
    std::unique_ptr<AFreqWin3DBase> base;
};

TEST(SphericalBase, WeighsTheNearestPointsOfTheNearestRings)
{
    // Points 0 to 3 are above, 4 to 75 on the horizon and 76 is below. The right ear mirrors stored channel 1.
    BaseContent content = NoiseBase({{1, 4}, {0, 72}, {-0.5f, 1}}, 1);
    content.mapping = {0, 1 | kMirrorFlag};
    const Prepared prepared(content);

    using Weights = std::map<std::size_t, float>;
    const struct {
        float azimuthDeg, zenithRad;
        Weights left, right;
    } cases[] = {
        {0, 0, {{4, 1}}, {{4, 1}}},
        {10.001f, 0, {{6, 1}}, {{74, 1}}},
        {12.5f, 0, {{6, 0.5f}, {7, 0.5f}}, {{74, 0.5f}, {73, 0.5f}}},
        {-5, 0, {{75, 1}}, {{5, 1}}},
        {-1, 0, {{4, 0.8f}, {75, 0.2f}}, {{4, 0.8f}, {5, 0.2f}}},
        {-4, 0, {{4, 0.2f}, {75, 0.8f}}, {{4, 0.2f}, {5, 0.8f}}},
        {90, 1.5f, {{1, 1}}, {{3, 1}}},
        {33, -1.5f, {{76, 1}}, {{76, 1}}},
        {180, -0.1f, {{40, 0.8f}, {76, 0.2f}}, {{40, 0.8f}, {76, 0.2f}}},
        {9,
         0.25f,
         {{5, 0.15f}, {6, 0.6f}, {0, 0.225f}, {1, 0.025f}},
         {{75, 0.15f}, {74, 0.6f}, {0, 0.225f}, {3, 0.025f}}},
    };
    for (const auto& [azimuthDeg, zenithRad, left, right] : cases) {
        SCOPED_TRACE(testing::Message() << azimuthDeg << ", " << zenithRad);
        std::array<OutputList, 3> lists;
        lists[2].count = 1;
        prepared.base->GetFilter({1, azimuthDeg * 0.017453292f, zenithRad}, std::array{0, 1, kUnmapped}, lists);
        EXPECT_EQ(lists[2].count, 0u);
        for (const std::size_t ear : {0, 1}) {
            const Weights& expected = ear == 0 ? left : right;
            Weights found;
            for (const OutputList::Entry& entry : lists[ear].Entries()) {
                EXPECT_EQ(entry.offset % 2048, ear * 1024);
                found[entry.offset / 2048] = entry.weight;
            }
            EXPECT_EQ(lists[ear].count, expected.size());
            for (const auto& [point, weight] : expected)
                EXPECT_NEAR(found[point], weight, 1e-4) << point;
        }
    }
}

TEST(SphericalBase, MapsAStreamsChannelsAndWarnsOfThoseItCannotReach)
{
    BaseContent content = NoiseBase({{0, 1}}, 1);
    content.root.channelMask = 0x633;
    content.mapping = {0, 1, 0, 1, 0, 1};
    const Prepared prepared(content);

    CLogCapture log;
    std::array<int, 7> mapping{};
    prepared.base->GetChannelMapping(std::nullopt, mapping);
    EXPECT_EQ(mapping, (std::array{0, 1, 2, 3, 4, 5, -1}));
    EXPECT_TRUE(log.Lines().empty());

    prepared.base->GetChannelMapping(0x27, mapping);
    EXPECT_EQ(mapping, (std::array{0, 1, -1, 3, -1, -1, -1}));
    EXPECT_TRUE(log.Contains("3D cannot be rendered through channel 4 in the current stream layout"));
    EXPECT_TRUE(log.Contains("2 channels cannot be output"));
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(SphericalBase, AFaultyBaseIsRefusedAndTheOldOnePlaysOn)
{
    const BaseContent good = NoiseBase({{0, 3}}, 4);
    const Bytes bytes = WriteBase(good);
    const auto with = [&](const std::function<void(BaseContent&)>& change) {
        BaseContent content = good;
        change(content);
        return WriteBase(content);
    };
    constexpr Result kBounds = Result::OutOfBounds, kInvalid = Result::InvalidParameter;
    const struct {
        Bytes bytes;
        Result code;
        const char* text;
    } cases[] = {
        {{bytes.begin(), bytes.begin() + 55}, kInvalid, "shorter than its header"},
        {with([](auto& base) { base.elevations.emplace_back(); }), kBounds, "Empty level set"},
        {with([](auto& base) { base.elevations[0].points[2].pop_back(); }), kInvalid,
         "Point 3 of elevation 1 has 1 channels (2 expected)"},
        {with([](auto& base) { base.elevations[0].angleRad = NAN; }), kInvalid, "no finite angle"},
        {with([](auto& base) { base.elevations[0].points[2][1][3] = INFINITY; }), kInvalid, "not finite"},
        {Patched(bytes, kPoint + 16 + kField, 5), kBounds, "Invalid number of samples"},
        {Patched(bytes, bytes.size() - kResponseBytes + kField, 0x4000'0001), kBounds, "Invalid number of samples"},
        {{bytes.begin(), bytes.end() - 1}, kBounds, "Invalid number of samples"},
        // The first point borrows the second's responses; then its last response runs on into the second.
        {Patched(bytes, kPoint + kFirst, kPointBytes + 16), kInvalid, "overlapping chunks"},
        {Patched(bytes, kPoint + 16 + kResponseBytes + kField, 5), kInvalid, "overlapping chunks"},
        {with([](auto& base) { base.root.sampleRate = 44100; }), kInvalid, "not consistent with the XPE declarator"},
        {with([](auto& base) { base.mapping.reset(); }), kInvalid, "does not have a valid channel mapping table"},
        {with([](auto& base) { base.mapping = {{0}}; }), kBounds, "mapping information for channel 1"},
        {with([](auto& base) { base.mapping->front() = 2 | kMirrorFlag; }), kBounds,
         "mapping information for channel 0"},
        // Every point gets as many partitions as the longest response needs: 129 of 2 MiB.
        {with([](auto& base) {
             base.elevations[0].points.resize(256, {{}, {}});
             base.elevations[0].points[0][0].resize(128 * 512 + 1);
         }),
         kBounds, "too large"},
    };

    const CTestEngine engine(SpatialGraph());
    ASSERT_OK(InstallBase(engine, bytes));
    const Channels input = NoiseChannels(2, 3 * 512);
    engine.Run(input);
    const Channels before = engine.Run(input);

    CLogCapture log;
    for (const auto& faulty : cases) {
        EXPECT_TRUE(log.Reported(InstallBase(engine, faulty.bytes), faulty.code, faulty.text));
        EXPECT_EQ(engine.Run(input), before) << faulty.text;
    }
}

TEST(SphericalBase, ABaseWithoutElevationsRendersSilence)
{
    const CTestEngine engine(SpatialGraph());
    const Channels input = NoiseChannels(2, 3 * 512);
    ASSERT_OK(InstallBase(engine, WriteBase(NoiseBase({{0, 3}}, 4))));
    EXPECT_GT(Peak(Interleaved(engine.Run(input))), 0.01);

    ASSERT_OK(InstallBase(engine, WriteBase(NoiseBase({}, 4))));
    engine.Run(input);
    EXPECT_EQ(Peak(Interleaved(engine.Run(input))), 0);
}

TEST(SphericalBase, ALinkThatLeavesTheBufferEndsItsList)
{
    CIRSphericalBase base;
    ASSERT_OK(
        base.FromBinBuffer(Patched(WriteBase(NoiseBase({{0, 3}}, 4)), kPoint + kPointBytes + kNext, 0xFFFF'FFF8)));
    EXPECT_EQ(base.Levels()[0].points, 2u);
}

// Mostly for the sanitizers.
TEST(SphericalBase, AnyWordChangedOrAnyCutIsRefusedOrRendered)
{
    const CLogCapture quiet(LogLevel::Off);
    const Bytes bytes = WriteBase(NoiseBase({{-1, 2}, {1, 1}}, 2));
    std::vector<Bytes> variants;
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 2) {
        variants.emplace_back(bytes.data(), bytes.data() + offset);
        for (const std::uint32_t word : {0u, 1u, 17u, 33u, 44u, 49u, 0x7F7F'FFFFu, 0xFFFF'FFFFu})
            variants.push_back(Patched(bytes, offset, word));
    }

    const CTestEngine engine(SpatialGraph(), {.rate = 44100, .blockFrames = 4});
    const Channels input = NoiseChannels(2, 12);
    std::size_t rendered = 0;
    for (const Bytes& variant : variants) {
        rendered += Failed(InstallBase(engine, variant)) ? 0 : 1;
        for (const Signal& output : engine.Run(input))
            ASSERT_TRUE(std::ranges::all_of(output, [](float sample) { return std::isfinite(sample); }));
    }
    EXPECT_GT(rendered, variants.size() / 4);
}

TEST(SphericalBase, RunningOutOfMemoryGivesItsCode)
{
    const CLogCapture quiet(LogLevel::Off);
    const Bytes bytes = WriteBase(NoiseBase({{0, 2}}, 4));
    for (std::size_t failAt = 0;; ++failAt) {
        std::shared_ptr<const AIR3DBase> source;
        std::unique_ptr<AFreqWin3DBase> base;
        const CHeapProbe heap(failAt);
        Result result = CIRSphericalBase::CreateFromBinBuffer(bytes, source);
        if (source)
            result = source->CreateFreqWinBase({48000, {}}, base);
        if (!heap.HasFailed())
            break;
        ASSERT_EQ(result, Result::OutOfMemory);
    }
}

} // namespace
} // namespace OrvaneXPE2
