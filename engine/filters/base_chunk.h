// The chunks in which an impulse-response base is stored. Each opens with its tag, a reserved word, and the offsets
// from its own start to its next sibling and its first child (0 for none); its fields follow. All is little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace OrvaneXPE2::IRSphericalBase {

enum class EChunkTag : std::uint32_t {
    Root = 1,         ///< `RootFields`; its children are the mapping table, the description, then the elevations
    Description = 17, ///< four lengths, then UTF-16 texts: name, description, version, date
    Mapping = 33,     ///< for each channel of the mask: the stored channel that renders it, and `kMirrorFlag`
    Elevation = 49,   ///< its angle in radians; its children are points, evenly spaced in azimuth from 0
    Point = 305,      ///< its children are the responses, one for each stored channel
    Response = 4401,  ///< a 32-bit count, then as many floats
};

/// In a mapping: take the point at the opposite azimuth, so that one ear's responses can serve both.
inline constexpr std::uint32_t kMirrorFlag = 0x8000'0000;

struct ChunkHeader {
    EChunkTag tag{};
    std::uint32_t reserved = 0;
    std::uint32_t next = 0;
    std::uint32_t first = 0;
};

struct RootFields {
    std::uint64_t reserved = 0;
    std::uint32_t formatId[4] = {0xA07795A9, 0x4C728C79, 0xC61E7FAC, 0xA2DD4E32}; ///< a GUID, never checked
    std::uint64_t channelMask = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t storedChannels = 0;
};

static_assert(sizeof(ChunkHeader) == 16 && sizeof(RootFields) == 40);

/// A view of a chunk in a buffer that may hold anything, at any alignment. Links only lead forward, and one that
/// leaves the buffer ends its list.
class CChunk {
public:
    /// The chunk `offset` bytes into `bytes`, if there is room for its header.
    static std::optional<CChunk> At(std::span<const std::byte> bytes, std::size_t offset = 0)
    {
        if (bytes.size() < offset + sizeof(ChunkHeader))
            return std::nullopt;
        return CChunk(bytes.subspan(offset));
    }

    EChunkTag Tag() const { return m_header.tag; }
    const std::byte* Start() const { return m_bytes.data(); }

    std::optional<CChunk> Next() const { return Follow(m_header.next); }
    std::optional<CChunk> FirstChild() const { return Follow(m_header.first); }

    std::optional<CChunk> FindChild(EChunkTag tag) const
    {
        std::optional<CChunk> child = FirstChild();
        while (child && child->Tag() != tag)
            child = child->Next();
        return child;
    }

    /// The `index`-th value of its type after the header; none if it would reach the next sibling or the buffer's end.
    template <class Value>
    std::optional<Value> Field(std::size_t index = 0) const
    {
        const std::size_t offset = sizeof(ChunkHeader) + index * sizeof(Value);
        const std::size_t end = offset + sizeof(Value);
        if (end > m_bytes.size() || (m_header.next != 0 && end > m_header.next))
            return std::nullopt;
        Value value;
        std::memcpy(&value, m_bytes.data() + offset, sizeof(Value));
        return value;
    }

private:
    explicit CChunk(std::span<const std::byte> bytes) : m_bytes(bytes)
    {
        std::memcpy(&m_header, bytes.data(), sizeof(m_header));
    }

    std::optional<CChunk> Follow(std::uint32_t link) const { return link == 0 ? std::nullopt : At(m_bytes, link); }

    std::span<const std::byte> m_bytes; ///< from the chunk's start to the buffer's end
    ChunkHeader m_header;
};

} // namespace OrvaneXPE2::IRSphericalBase
