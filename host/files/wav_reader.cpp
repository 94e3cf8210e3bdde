#include "host/files/wav_reader.h"

#include "host/engine/media_types.h"

#include <algorithm>
#include <cstring>

namespace OrvaneHost {
namespace {

using Common::SampleKind;

constexpr std::size_t kShortestFormatChunk = 16;
constexpr std::array kPcmKindsBySize{SampleKind::Unsigned8, SampleKind::Signed16, SampleKind::Packed24,
                                     SampleKind::Signed32};

template <class T>
std::span<std::byte> BytesOf(T& object)
{
    return std::as_writable_bytes(std::span(&object, 1));
}

std::uint64_t Padded(std::uint32_t chunkSize)
{
    return std::uint64_t{chunkSize} + chunkSize % 2;
}

} // namespace

Outcome CWavReader::Open(std::string_view name)
{
    RiffHeader riff{};
    std::size_t size = 0;
    RETURN_IF_PROBLEM(m_file.Open(name));
    RETURN_IF_PROBLEM(m_file.Read(BytesOf(riff), size));
    if (!riff.IsWave())
        return Refuse("it is not a WAV file");

    // The size of the whole is too often wrong to go by.
    ChunkHeader chunk{};
    do {
        RETURN_IF_PROBLEM(ReadHeader(BytesOf(chunk)));
        if (chunk.Is("fmt "))
            RETURN_IF_PROBLEM(ReadFormat(chunk.size));
        else if (!chunk.Is("data"))
            m_file.Skip(Padded(chunk.size));
    } while (!chunk.Is("data"));

    if (m_sampleBytes == 0)
        return Refuse("no format comes before its samples");
    if (chunk.size != kUnknownChunkSize)
        m_bytesLeft = chunk.size;
    return {};
}

Outcome CWavReader::Read(std::span<float> samples, std::size_t& frames)
{
    m_bytes.resize(std::min(samples.size() * m_sampleBytes, m_bytesLeft.value_or(SIZE_MAX)));
    std::size_t size = 0;
    RETURN_IF_PROBLEM(m_file.Read(m_bytes, size));
    if (m_bytesLeft) {
        *m_bytesLeft -= size;
        if (size < m_bytes.size())
            return Refuse(Formatted("it is truncated, %llu bytes of samples are missing", *m_bytesLeft));
    }

    frames = size / m_sampleBytes / m_format.dwSamplesPerFrame;
    samples = samples.first(frames * m_format.dwSamplesPerFrame);
    if (m_sampleBytes != sizeof(double)) {
        m_converter.Convert(m_bytes.data(), samples);
        return {};
    }
    for (std::size_t index = 0; index < samples.size(); ++index) {
        double sample = 0;
        std::memcpy(&sample, &m_bytes[index * sizeof(sample)], sizeof(sample));
        samples[index] = static_cast<float>(sample);
    }
    return {};
}

Outcome CWavReader::ReadHeader(std::span<std::byte> header)
{
    std::size_t size = 0;
    RETURN_IF_PROBLEM(m_file.Read(header, size));
    return size == header.size() ? Outcome() : Refuse("it ends before its samples begin");
}

Outcome CWavReader::ReadFormat(std::uint32_t chunkSize)
{
    WAVEFORMATEXTENSIBLE wave{};
    const std::size_t size = std::min<std::size_t>(chunkSize, sizeof(wave));
    RETURN_IF_PROBLEM(ReadHeader(BytesOf(wave).first(size)));
    m_file.Skip(Padded(chunkSize) - size);

    const bool isExtensible = wave.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    if (size < (isExtensible ? sizeof(wave) : kShortestFormatChunk))
        return Refuse("its format is incomplete");
    if (!isExtensible) {
        wave = {.Format = wave.Format, .SubFormat = Platform::kSubFormatPcm};
        wave.SubFormat.Data1 = wave.Format.wFormatTag;
    }
    return SetFormat(wave);
}

Outcome CWavReader::SetFormat(const WAVEFORMATEXTENSIBLE& wave)
{
    const GUID coding = wave.SubFormat;
    const std::uint32_t bits = wave.Format.wBitsPerSample;
    const std::uint32_t channels = wave.Format.nChannels;
    const bool isFloat = coding == Platform::kSubFormatIeeeFloat;
    if (!isFloat && coding != Platform::kSubFormatPcm)
        return Refuse(Formatted("its samples are neither PCM nor float (format 0x%X)", coding.Data1));
    if (isFloat ? bits != 32 && bits != 64 : bits < 8 || bits > 32)
        return Refuse(Formatted("%u-bit %s is not supported", bits, isFloat ? "float" : "PCM"));

    m_rateHz = wave.Format.nSamplesPerSec;
    m_sampleBytes = (bits + 7) / 8;
    if (channels == 0 || m_rateHz == 0)
        return Refuse(Formatted("it has %u channels at %u Hz", channels, m_rateHz));
    if (wave.Format.nBlockAlign != channels * m_sampleBytes || wave.Samples.wValidBitsPerSample > 8 * m_sampleBytes)
        return Refuse("the sizes in its format contradict each other");

    // Valid bits lie at the top of their container, so its size alone gives the scale.
    Ignore(m_converter.SetWaveFormat(
        {Common::kLayoutMono, isFloat ? SampleKind::Float32 : kPcmKindsBySize[m_sampleBytes - 1]}));

    std::uint64_t mask = wave.dwChannelMask;
    if (mask == 0)
        Ignore(Common::GetDefaultChannelMask(channels, mask));
    m_format = FloatFormat(m_rateHz, static_cast<std::uint32_t>(mask));
    m_format.dwSamplesPerFrame = channels;
    return {};
}

Problem CWavReader::Refuse(std::string_view reason) const
{
    return Failure("cannot read '%s': %s", m_file.Name(), reason);
}

} // namespace OrvaneHost
