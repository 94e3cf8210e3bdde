/*
 * Turns a wave format into an IAudioMediaType and back, between the tagged WAVEFORMATEX and the
 * flat UNCOMPRESSEDAUDIOFORMAT. Both constructors end in one byte vector, sized to a whole header
 * plus what its cbSize announces; the readers rely on that length and check no bounds. Questions
 * of type and equality go through Describe, so a plain tag and an extensible format with the
 * matching sub-format count as one type.
 */
#include "platform/com/media_type.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace Platform {
namespace {

const WAVEFORMATEXTENSIBLE* AsExtensible(const WAVEFORMATEX& wave)
{
    // The tag alone is not enough: with a smaller cbSize the extensible members would lie beyond
    // the format's bytes.
    const bool isExtensible = wave.wFormatTag == WAVE_FORMAT_EXTENSIBLE && wave.cbSize >= kExtensibleExtraBytes;
    return isExtensible ? reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(&wave) : nullptr;
}

UNCOMPRESSEDAUDIOFORMAT Describe(const WAVEFORMATEX& wave)
{
    // A plain format has one sample size, which serves as container and as valid bits: 16 bits
    // give 2 bytes and 16. The channel mask stays 0.
    UNCOMPRESSEDAUDIOFORMAT format{.guidFormatType = kSubFormatPcm,
                                   .dwSamplesPerFrame = wave.nChannels,
                                   .dwBytesPerSampleContainer = wave.wBitsPerSample / 8U,
                                   .dwValidBitsPerSample = wave.wBitsPerSample,
                                   .fFramesPerSecond = static_cast<float>(wave.nSamplesPerSec)};
    // The sub-format that stands for a tag is PCM's with the tag as its first field.
    format.guidFormatType.Data1 = wave.wFormatTag;
    // The extension knows better than the tag, but the container still comes from wBitsPerSample:
    // 24 valid bits in 32 give 4 bytes and 24.
    if (const auto* extensible = AsExtensible(wave)) {
        format.guidFormatType = extensible->SubFormat;
        format.dwValidBitsPerSample = extensible->Samples.wValidBitsPerSample;
        format.dwChannelMask = extensible->dwChannelMask;
    }
    return format;
}

// What follows the standard members.
std::span<const std::byte> UserData(const WAVEFORMATEX& wave)
{
    // Needs cbSize readable bytes right behind the header.
    const std::span extension(reinterpret_cast<const std::byte*>(&wave + 1), wave.cbSize);
    return extension.subspan(AsExtensible(wave) ? kExtensibleExtraBytes : 0);
}

} // namespace

WAVEFORMATEXTENSIBLE ToWaveFormat(const UNCOMPRESSEDAUDIOFORMAT& format)
{
    WAVEFORMATEXTENSIBLE wave{};
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.nChannels = static_cast<std::uint16_t>(format.dwSamplesPerFrame);
    // The rate arrives as a float; rounding makes 44099.99 into 44100, where a plain cast would
    // give 44099.
    wave.Format.nSamplesPerSec = static_cast<std::uint32_t>(std::llround(format.fFramesPerSecond));
    // For 2 channels in 4-byte containers at 48000 Hz: 8 bytes a frame, 384000 bytes a second, 32
    // bits a sample.
    wave.Format.nBlockAlign = static_cast<std::uint16_t>(format.dwSamplesPerFrame * format.dwBytesPerSampleContainer);
    wave.Format.nAvgBytesPerSec = wave.Format.nSamplesPerSec * wave.Format.nBlockAlign;
    wave.Format.wBitsPerSample = static_cast<std::uint16_t>(format.dwBytesPerSampleContainer * 8);
    wave.Format.cbSize = kExtensibleExtraBytes;
    wave.Samples.wValidBitsPerSample = static_cast<std::uint16_t>(format.dwValidBitsPerSample);
    wave.dwChannelMask = format.dwChannelMask;
    wave.SubFormat = format.guidFormatType;
    return wave;
}

CAudioMediaType::CAudioMediaType(std::span<const std::byte> waveFormat) : m_bytes(waveFormat.begin(), waveFormat.end())
{
    // Makes the header whole before cbSize is read from it. Empty input becomes a header of zeros.
    m_bytes.resize(std::max(m_bytes.size(), sizeof(WAVEFORMATEX)));
    // Also drops whatever follows the announced extension.
    m_bytes.resize(sizeof(WAVEFORMATEX) + CAudioMediaType::GetAudioFormat()->cbSize);
}

CAudioMediaType::CAudioMediaType(const UNCOMPRESSEDAUDIOFORMAT& format)
    : CAudioMediaType(std::bit_cast<std::array<std::byte, sizeof(WAVEFORMATEXTENSIBLE)>>(ToWaveFormat(format)))
{}

HRESULT CAudioMediaType::IsCompressedFormat(BOOL* isCompressed)
{
    if (!isCompressed)
        return E_POINTER;
    const GUID type = Describe(*GetAudioFormat()).guidFormatType;
    *isCompressed = type != kSubFormatPcm && type != kSubFormatIeeeFloat;
    return S_OK;
}

HRESULT CAudioMediaType::IsEqual(IAudioMediaType* other, std::uint32_t* flags)
{
    const WAVEFORMATEX* theirs = other ? other->GetAudioFormat() : nullptr;
    if (!theirs || !flags)
        return E_POINTER;

    // Describe reads neither nBlockAlign nor nAvgBytesPerSec, so a difference only there goes
    // unnoticed.
    const WAVEFORMATEX& ours = *GetAudioFormat();
    const bool sameType = Describe(ours).guidFormatType == Describe(*theirs).guidFormatType;
    const bool sameData = Describe(ours) == Describe(*theirs);
    const bool sameUserData = std::ranges::equal(UserData(ours), UserData(*theirs));
    *flags = (sameType ? AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES : 0) | (sameData ? AUDIOMEDIATYPE_EQUAL_FORMAT_DATA : 0) |
             (sameUserData ? AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA : 0);
    // S_FALSE is a success code too, so callers must compare with S_OK or look at the flags.
    return sameData && sameUserData ? S_OK : S_FALSE;
}

const WAVEFORMATEX* CAudioMediaType::GetAudioFormat()
{
    // Points into the object's own bytes, so it is valid only while the caller holds a reference.
    return reinterpret_cast<const WAVEFORMATEX*>(m_bytes.data());
}

HRESULT CAudioMediaType::GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format)
{
    if (!format)
        return E_POINTER;
    *format = Describe(*GetAudioFormat());
    return S_OK;
}

} // namespace Platform
