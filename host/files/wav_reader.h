// Reads a WAV file piece by piece, as 32-bit float: PCM of 8 to 32 bits, or float of 32 or 64, plain or extensible.
#pragma once

#include "foundation/wave_converter.h"
#include "host/files/files.h"
#include "host/files/wav_format.h"

#include <vector>

namespace OrvaneHost {

class CWavReader {
public:
    Outcome Open(std::string_view name);
    void Close() { m_file.Close(); }

    /// Of the samples that `Read` gives. A file that names no speakers gets the usual ones, if there are such.
    const UNCOMPRESSEDAUDIOFORMAT& Format() const { return m_format; }
    std::uint32_t RateHz() const { return m_rateHz; }

    /// Fills `samples` with whole frames, but for the end of the file. One that ends before it should is a problem.
    Outcome Read(std::span<float> samples, std::size_t& frames);

private:
    Outcome ReadHeader(std::span<std::byte> header);
    Outcome ReadFormat(std::uint32_t chunkSize);
    Outcome SetFormat(const WAVEFORMATEXTENSIBLE& wave);
    Problem Refuse(std::string_view reason) const;

    CInputFile m_file;
    UNCOMPRESSEDAUDIOFORMAT m_format{};
    std::uint32_t m_rateHz = 0;
    std::size_t m_sampleBytes = 0;
    Common::CWaveToFloatConverter m_converter;
    std::optional<std::size_t> m_bytesLeft; ///< nothing: up to the end of the file
    std::vector<std::byte> m_bytes;
};

} // namespace OrvaneHost
