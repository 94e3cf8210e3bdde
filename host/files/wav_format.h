// What reading and writing WAV files have in common.
#pragma once

#include "platform/com/audio_processing.h"

#include <array>
#include <string_view>

namespace OrvaneHost {

/// The size that a writer gives who does not know it yet.
inline constexpr std::uint32_t kUnknownChunkSize = 0xFFFFFFFF;

struct ChunkHeader {
    std::array<char, 4> id;
    std::uint32_t size;

    bool Is(std::string_view name) const { return std::string_view(id.data(), id.size()) == name; }
};

struct RiffHeader {
    ChunkHeader chunk;
    std::array<char, 4> form;

    bool IsWave() const { return chunk.Is("RIFF") && ChunkHeader{form}.Is("WAVE"); }
};

} // namespace OrvaneHost
