/*
 * Builds impulse-response bases out of fuzzer choices and reads a registry tree into a map that
 * can be compared. A base is first described and serialized, and only then are words overwritten
 * or the end cut off, so inputs reach both odd but well-formed contents and broken files. The
 * remaining helpers choose speakers, test samples for finiteness and print the captured log of a
 * failed test.
 */
#include "tests/fuzz/fuzz_support.h"

#include "foundation/text.h"
#include "tests/support/signals.h"
#include "tools/base_writer.h"

#include <cmath>
#include <iostream>

namespace Testing {
namespace {

using OrvaneXPE2::IRSphericalBase::kMirrorFlag;

// The ring may have no points, and its responses may have no taps.
void AddRing(CChoices& choices, OrvaneTools::BaseContent& base)
{
    const float angleRad = choices.Usually({0.0f, 0.5f, -0.5f, 1.5708f, -1.5708f});
    const std::size_t points = choices.OneOf({4, 1, 2, 7, 0});
    const std::size_t taps = choices.OneOf({24, 1, 0, 33, 513, 1500});
    const float amplitude = choices.Flag() ? choices.AnyFloat() : 0.1f;
    const bool isRagged = choices.Flag();

    OrvaneTools::BaseElevation ring{angleRad, std::vector<OrvaneTools::BasePoint>(points)};
    std::uint32_t seed = 1;
    for (OrvaneTools::BasePoint& point : ring.points) {
        // The stored channel count can be any 32-bit number, so at most four responses are made
        // for a point. The seed rises with each one, which makes their noise differ and, in a
        // ragged ring, shortens them: 24 taps become 24, 12, 8, 6.
        for (std::size_t channel = 0; channel < std::min(base.root.storedChannels, 4U); ++channel, ++seed)
            point.push_back(Noise(isRagged ? taps / seed : taps, seed, amplitude));
    }
    base.elevations.push_back(std::move(ring));
}

void AddTree(const Platform::CRegistryKey& key, const std::string& path, TreeContents& contents)
{
    // Gives the key an entry of its own, so that adding or removing a key without values still
    // shows as a change.
    contents[path];
    std::array<char16_t, Platform::kKeyNameBufferSize> name{};
    for (std::uint32_t index = 0; key.EnumerateValue(index, name) == Platform::kErrorSuccess; ++index) {
        Platform::ValueInfo info;
        // Asks only for the size, so the status is ignored; the second query, into a buffer of
        // that size, is the one checked.
        static_cast<void>(key.QueryValue(name.data(), {}, info));
        std::vector<std::byte> bytes(info.size);
        EXPECT_EQ(key.QueryValue(name.data(), bytes, info), Platform::kErrorSuccess);
        contents[path + Common::WideToUtf8(name.data())] = {info.type, std::move(bytes)};
    }
    for (std::uint32_t index = 0; key.EnumerateKey(index, name) == Platform::kErrorSuccess; ++index) {
        Platform::CRegistryKey subKey;
        EXPECT_EQ(key.OpenKey(name.data(), subKey), Platform::kErrorSuccess);
        // The trailing backslash tells a key from a value of the same name.
        AddTree(subKey, path + Common::WideToUtf8(name.data()) + '\\', contents);
    }
}

} // namespace

CFailureLog::~CFailureLog()
{
    if (!testing::Test::HasFailure())
        return;
    for (const std::string& line : Lines())
        std::cerr << line << '\n';
}

std::vector<std::byte> ChooseBase(CChoices& choices)
{
    OrvaneTools::BaseContent base;
    base.root.channelMask = choices.Usually<std::uint64_t>({0x3, 0x1, 0x33, 0x600, 0, ~std::uint64_t{0}});
    base.root.sampleRate = choices.Usually({48000U, 48000U, 48000U, 44100U});
    base.root.storedChannels = choices.Usually({2U, 1U, 3U, 0U});

    // One entry for each speaker in the mask, so 0x33 gets four. Only the first four are chosen
    // and the rest stay 0, which keeps a full mask from using up the input.
    base.mapping->resize(static_cast<std::size_t>(std::popcount(base.root.channelMask)));
    for (std::uint32_t& entry : std::span(*base.mapping).first(std::min<std::size_t>(base.mapping->size(), 4)))
        entry = choices.Usually({0U, 1U, kMirrorFlag, kMirrorFlag | 1});
    // An exhausted input reads as 0, so the mapping is dropped only when a byte asks for it.
    if (choices.Below(8) == 7)
        base.mapping.reset();
    if (choices.Flag())
        base.description = {u"name", u"", u"1", u"today"};
    for (int rings = choices.OneOf({1, 2, 3, 0}); rings > 0; --rings)
        AddRing(choices, base);

    std::vector<std::byte> bytes = OrvaneTools::WriteBase(base);
    for (std::size_t patches = choices.Below(4); patches > 0; --patches) {
        // Patches fall on whole four-byte words, and the two-byte choice reaches the first 65536
        // of them.
        const std::size_t word = choices.Take<std::uint16_t>() % (bytes.size() / 4);
        const std::uint32_t value = choices.Usually({0U, 1U, 16U, 20U, 0x7F80'0000U, 0xFFFF'FFF0U, 0xFFFF'FFFFU});
        std::memcpy(&bytes[word * 4], &value, sizeof(value));
    }
    // The remainder is below the present size, so the cut always removes something and may leave
    // nothing.
    if (choices.Below(8) == 7)
        bytes.resize(choices.Take<std::uint16_t>() % bytes.size());
    return bytes;
}

std::uint32_t ChooseSpeakers(CChoices& choices)
{
    return choices.Usually({0x3U, 0x63FU, 0x3FU, 0x60FU, 0x33U, 0x4U, 0x7U});
}

// An empty span counts as finite.
bool IsFinite(std::span<const float> samples)
{
    return std::ranges::all_of(samples, [](float sample) { return std::isfinite(sample); });
}

TreeContents ReadTree(const Platform::CRegistryKey& key)
{
    TreeContents contents;
    AddTree(key, "", contents);
    return contents;
}

} // namespace Testing
