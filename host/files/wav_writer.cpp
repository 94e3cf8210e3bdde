#include "host/files/wav_writer.h"

#include "platform/com/media_type.h"

namespace OrvaneHost {

Outcome CWavWriter::Create(std::string_view name, const UNCOMPRESSEDAUDIOFORMAT& format)
{
    m_header.format = Platform::ToWaveFormat(format);
    RETURN_IF_PROBLEM(m_file.Create(name));
    return m_file.Write(HeaderBytes());
}

Outcome CWavWriter::Write(std::span<const float> samples)
{
    m_dataBytes += samples.size_bytes();
    if (sizeof(Header) + m_dataBytes >= kUnknownChunkSize)
        return Failure("cannot write '%s': a WAV file holds less than 4 GB", m_file.Name());
    return m_file.Write(std::as_bytes(samples));
}

Outcome CWavWriter::Finish()
{
    m_header.dataChunk.size = static_cast<std::uint32_t>(m_dataBytes);
    m_header.riff.chunk.size = static_cast<std::uint32_t>(sizeof(Header) - sizeof(ChunkHeader) + m_dataBytes);
    m_header.frames = m_header.dataChunk.size / m_header.format.Format.nBlockAlign;
    return m_file.Commit(HeaderBytes());
}

} // namespace OrvaneHost
