/*
 * Translates Windows wave format structures into a channel mask and a sample kind.
 * FromWaveFormatExtensible settles the encoding and the mask first, from the sub-format or the
 * plain tag, then checks the channel count, block size and sample width. It writes its result
 * last, so a refused format leaves the caller's value alone. TruncateWaveFormat is a separate step
 * that fits a header of variable length into the extensible structure.
 */
#include "foundation/wave_format.h"

#include "foundation/log.h"

#include <cstring>
#include <optional>

namespace Common {
namespace {

// Indexed by channel count. Each entry has as many bits set as its index, which a change must
// preserve, since CWaveFloatConverter counts the bits to get the number of channels.
constexpr std::array<std::uint64_t, 9> kDefaultChannelMasks{
    0,
    kLayoutMono,
    kLayoutStereo,
    kLayoutStereo | kSpeakerFrontCenter,
    kLayoutQuad,
    kLayoutStereo | kSpeakerFrontCenter | kSpeakersSide,
    kLayout5Point1Side,
    kLayout5Point1Side | kSpeakerBackCenter,
    kLayout7Point1,
};

std::optional<SampleKind> FindSampleKind(std::uint32_t bitsPerSample, bool isFloat)
{
    if (isFloat)
        return bitsPerSample == 32 ? std::optional(SampleKind::Float32) : std::nullopt;
    switch (bitsPerSample) {
    case 8:
        return SampleKind::Unsigned8;
    case 16:
        return SampleKind::Signed16;
    case 24:
        return SampleKind::Packed24;
    case 32:
        return SampleKind::Signed32;
    default:
        return std::nullopt;
    }
}

Result Refuse(const char16_t* reason)
{
    return ReportError("Common::WaveBufferFormat::FromWaveFormatExtensible", Result::InvalidParameter, reason);
}

} // namespace

Result WaveBufferFormat::FromWaveFormatExtensible(WaveBufferFormat& format, const WAVEFORMATEXTENSIBLE& wave)
{
    const std::uint32_t channelCount = wave.Format.nChannels;
    const std::uint32_t bitsPerSample = wave.Format.wBitsPerSample;
    std::uint64_t mask = 0;
    bool isFloat = false;
    if (wave.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        const GUID subFormat = wave.SubFormat; // a copy, since the structure is packed
        isFloat = subFormat == Platform::kSubFormatIeeeFloat;
        if (!isFloat && subFormat != Platform::kSubFormatPcm)
            return Refuse(u"Wave format sub-format is not supported");
        mask = wave.dwChannelMask;
    } else {
        isFloat = wave.Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
        if (!isFloat && wave.Format.wFormatTag != WAVE_FORMAT_PCM)
            return Refuse(u"Wave format tag is not supported");
        // Succeeds for 0 channels with an empty mask, so the count still has to be checked below;
        // more than 8 channels fail here.
        RETURN_IF_FAILED(GetDefaultChannelMask(channelCount, mask));
    }

    if (channelCount == 0)
        return Refuse(u"Wave format has no channels");
    // Samples must lie without padding: 24-bit stereo needs a block of 6 bytes, and one of 8 is
    // refused. The product of two 16-bit values cannot overflow 32 bits.
    if (wave.Format.nBlockAlign != channelCount * bitsPerSample / 8)
        return Refuse(u"Cannot read a wave format with such alignment");
    const std::optional<SampleKind> kind = FindSampleKind(bitsPerSample, isFloat);
    if (!kind)
        return Refuse(u"Wave format bits per sample value not supported");

    format = {mask, *kind};
    return Result::Ok;
}

Result GetDefaultChannelMask(std::uint32_t channelCount, std::uint64_t& channelMask)
{
    if (channelCount >= kDefaultChannelMasks.size()) {
        return ReportError("Common::GetDefaultChannelMask", Result::OutOfBounds,
                           u"No default channel mask for such number of channels");
    }
    channelMask = kDefaultChannelMasks[channelCount];
    return Result::Ok;
}

void TruncateWaveFormat(WAVEFORMATEXTENSIBLE& destination, const WAVEFORMATEX& source)
{
    std::uint16_t extraBytes = source.cbSize;
    if (extraBytes > Platform::kExtensibleExtraBytes) {
        Log(LogLevel::Warning, u"WARNING: Truncating wave format. %i bytes will be lost.",
            extraBytes - Platform::kExtensibleExtraBytes);
        extraBytes = Platform::kExtensibleExtraBytes;
    }
    // The bytes that `cbSize` announces must follow `source` in memory, as they are read from
    // there. Starting from zeros clears the fields that a shorter header lacks, and the detour
    // through a local lets `destination` overlap `source`.
    WAVEFORMATEXTENSIBLE copy{};
    std::memcpy(&copy, &source, sizeof(source) + extraBytes);
    // The copied header still holds the old size, which may exceed what was kept.
    copy.Format.cbSize = extraBytes;
    destination = copy;
}

} // namespace Common
