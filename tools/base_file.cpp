#include "tools/base_file.h"

#include <algorithm>
#include <string>

namespace OrvaneTools {
namespace {

using Bytes = std::vector<std::byte>;

enum class Tag : std::uint32_t {
    Root = 1,
    Description = 17,
    Mapping = 33,
    Elevation = 49,
    Point = 305,
    Response = 4401
};

struct Chunk {
    Tag tag;
    Bytes fields;
    Bytes children;
};

template <class... T>
Bytes Pack(const T&... values)
{
    Bytes bytes;
    const auto append = [&](std::span<const std::byte> more) { std::ranges::copy(more, std::back_inserter(bytes)); };
    (append(std::as_bytes(std::span(&values, 1))), ...);
    return bytes;
}

/// Lays out siblings, each linked to the next and to its first child. The root's link gives the total size instead.
Bytes Link(const std::vector<Chunk>& chunks)
{
    constexpr std::size_t kCommonHeaderBytes = 16;

    Bytes bytes;
    for (const Chunk& chunk : chunks) {
        const auto headerSize = static_cast<std::uint32_t>(kCommonHeaderBytes + chunk.fields.size());
        const auto size = static_cast<std::uint32_t>(headerSize + chunk.children.size());
        const bool endsList = &chunk == &chunks.back() && chunk.tag != Tag::Root;
        const Bytes header = Pack(chunk.tag, 0U, endsList ? 0U : size, chunk.children.empty() ? 0U : headerSize);
        for (const Bytes* section : {&header, &chunk.fields, &chunk.children})
            std::ranges::copy(*section, std::back_inserter(bytes));
    }
    return bytes;
}

/// Name, description, version and date, each in a field of fixed size so that all bases are equally long.
Chunk Describe(std::u16string_view name)
{
    constexpr std::array<std::uint32_t, 4> kLengths{52, 76, 4, 2};
    const std::array<std::u16string_view, 4> texts{
        name, u"From KEMAR measurements by Bill Gardner and Keith Martin, MIT Media Lab", u"1.0", u""};

    Chunk chunk{Tag::Description, Pack(kLengths)};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::u16string field(texts[i].substr(0, kLengths[i] - 1));
        field.resize(kLengths[i]);
        std::ranges::copy(std::as_bytes(std::span(field)), std::back_inserter(chunk.fields));
    }
    return chunk;
}

/// Switching virtual surround on should not change the loudness. Widened stereo plays from ±90°, the loudest
/// directions, and 7.1 from all round with its centre lowered, so the one is set as far above unity as the other falls
/// below.
double LoudnessGain(const Ring& ring)
{
    const auto pinkPower = [&](std::size_t azimuthDeg) {
        const Curve power = PairPower(ring, azimuthDeg / kDegreesPerPoint);
        double sum = 0;
        double weights = 0;
        for (std::size_t bin = 2; BinHz(bin, kDesignBins) < 20000; ++bin) {
            sum += power[bin] / static_cast<double>(bin);
            weights += 1 / static_cast<double>(bin);
        }
        return sum / weights;
    };
    constexpr double kAfterCentreExtraction = 0.8; // The upmix takes about 1 dB even from uncorrelated sides.
    const double stereo = kAfterCentreExtraction * pinkPower(90);
    const double surround = (pinkPower(30) + pinkPower(90) + pinkPower(150) + pinkPower(0) / 4) / 4;
    return std::pow(stereo * surround, -0.25);
}

Chunk CutResponse(const Spectrum& response, double gain)
{
    constexpr double kFadeInTaps = 16;
    constexpr double kFadeOutTaps = 64;
    constexpr double kStep = 0x1p-16; // Its noise is over 80 dB down, and the file packs to under half.

    const Signal signal = ToSignal(response);
    std::array<float, kResponseTaps> taps{};
    for (std::size_t i = 0; i < kResponseTaps; ++i) {
        const double window = Ramp(static_cast<double>(i), 0, kFadeInTaps) *
                              Ramp(static_cast<double>(kResponseTaps - i), 0, kFadeOutTaps);
        taps[i] = Quantise(gain * window * signal[i], kStep);
    }
    return {Tag::Response, Pack(std::uint32_t{kResponseTaps}, taps)};
}

} // namespace

Bytes MakeBaseFile(const Ring& ring, std::u16string_view name)
{
    // A07795A9-8C79-4C72-AC7F-1EC6324EDDA2
    constexpr std::array<std::uint32_t, 4> kFormatId{0xA07795A9, 0x4C728C79, 0xC61E7FAC, 0xA2DD4E32};
    constexpr std::uint64_t kReserved = 0;
    constexpr std::uint64_t kStereoMask = 0x3;
    constexpr std::uint32_t kChannels = 2;
    constexpr float kElevationRad = 0;

    const double gain = LoudnessGain(ring);
    std::vector<Chunk> points;
    for (std::size_t point = 0; point < kRingPoints; ++point)
        points.push_back(
            {Tag::Point, {}, Link({CutResponse(ring[point], gain), CutResponse(ring[Mirror(point)], gain)})});

    return Link(
        {{Tag::Root, Pack(kReserved, kFormatId, kStereoMask, OrvaneClients::kEmbeddedSampleRate, kChannels),
          Link({{Tag::Mapping, Pack(0U, 1U)}, Describe(name), {Tag::Elevation, Pack(kElevationRad), Link(points)}})}});
}

} // namespace OrvaneTools
