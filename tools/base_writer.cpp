/*
 * Nests the content from the inside out: responses go into points, points into elevations, and
 * these follow the mapping and description under one root. Each level starts as a list of chunks
 * and is then flattened to bytes, which become the children of the chunk above. Links count from a
 * chunk's own start, so a finished block moves into its parent without being patched.
 */
#include "tools/base_writer.h"

#include <algorithm>

namespace OrvaneTools {
namespace {

using namespace OrvaneXPE2::IRSphericalBase;
using Bytes = std::vector<std::byte>;

struct Chunk {
    EChunkTag tag;
    Bytes fields;
    Bytes children;
};

template <class Range>
void Append(const Range& values, Bytes& bytes)
{
    std::ranges::copy(std::as_bytes(std::span(values)), std::back_inserter(bytes));
}

template <class Value>
Bytes Pack(const Value& value)
{
    Bytes bytes;
    Append(std::span(&value, 1), bytes);
    return bytes;
}

/// Lays out siblings, each linked to the next and to its first child. The root's link gives the total size instead.
Bytes Link(const std::vector<Chunk>& chunks)
{
    Bytes bytes;
    for (const Chunk& chunk : chunks) {
        const auto headerSize = static_cast<std::uint32_t>(sizeof(ChunkHeader) + chunk.fields.size());
        const auto size = static_cast<std::uint32_t>(headerSize + chunk.children.size());
        // Compared by address, so siblings with equal content are still told apart; the loop must
        // therefore bind by reference. Two siblings of 40 and 60 bytes get the links 40 and 0.
        const bool endsList = &chunk == &chunks.back() && chunk.tag != EChunkTag::Root;
        Append(Pack(ChunkHeader{chunk.tag, 0, endsList ? 0 : size, chunk.children.empty() ? 0 : headerSize}), bytes);
        Append(chunk.fields, bytes);
        Append(chunk.children, bytes);
    }
    return bytes;
}

Chunk MakeDescription(std::span<const std::u16string> texts)
{
    // The lengths all precede the texts and count UTF-16 units, not bytes: "Hi" with its
    // terminator is stored as 3 and takes 6 bytes.
    Chunk chunk{EChunkTag::Description};
    for (const std::u16string& text : texts)
        Append(Pack(static_cast<std::uint32_t>(text.size())), chunk.fields);
    for (const std::u16string& text : texts)
        Append(text, chunk.fields);
    return chunk;
}

Chunk MakeElevation(const BaseElevation& elevation)
{
    std::vector<Chunk> points;
    for (const BasePoint& point : elevation.points) {
        std::vector<Chunk> responses;
        for (const std::vector<float>& taps : point) {
            responses.push_back({EChunkTag::Response, Pack(static_cast<std::uint32_t>(taps.size()))});
            Append(taps, responses.back().fields);
        }
        points.push_back({EChunkTag::Point, {}, Link(responses)});
    }
    return {EChunkTag::Elevation, Pack(elevation.angleRad), Link(points)};
}

} // namespace

Bytes WriteBase(const BaseContent& content)
{
    std::vector<Chunk> chunks;
    // A mapping that is present but empty still gets its chunk, with no fields.
    if (content.mapping) {
        chunks.push_back({EChunkTag::Mapping});
        Append(*content.mapping, chunks.back().fields);
    }
    if (content.description)
        chunks.push_back(MakeDescription(*content.description));
    std::ranges::transform(content.elevations, std::back_inserter(chunks), MakeElevation);
    return Link({{EChunkTag::Root, Pack(content.root), Link(chunks)}});
}

} // namespace OrvaneTools
