// Writes a WAV file of extensible 32-bit float, piece by piece. It takes its place only when it is finished.
#pragma once

#include "host/files/files.h"
#include "host/files/wav_format.h"

namespace OrvaneHost {

class CWavWriter {
public:
    Outcome Create(std::string_view name, const UNCOMPRESSEDAUDIOFORMAT& format);

    /// Whole interleaved frames.
    Outcome Write(std::span<const float> samples);

    Outcome Finish();

private:
    struct Header {
        RiffHeader riff{{{'R', 'I', 'F', 'F'}, kUnknownChunkSize}, {'W', 'A', 'V', 'E'}};
        ChunkHeader formatChunk{{'f', 'm', 't', ' '}, sizeof(WAVEFORMATEXTENSIBLE)};
        WAVEFORMATEXTENSIBLE format{};
        ChunkHeader factChunk{{'f', 'a', 'c', 't'}, sizeof(std::uint32_t)};
        std::uint32_t frames = kUnknownChunkSize;
        ChunkHeader dataChunk{{'d', 'a', 't', 'a'}, kUnknownChunkSize};
    };
    static_assert(sizeof(Header) == 80);

    std::span<const std::byte> HeaderBytes() const { return std::as_bytes(std::span(&m_header, 1)); }

    COutputFile m_file;
    Header m_header;
    std::uint64_t m_dataBytes = 0;
};

} // namespace OrvaneHost
