#include "host/engine/media_types.h"

#include <bit>

namespace OrvaneHost {

using Platform::CAudioMediaType;

UNCOMPRESSEDAUDIOFORMAT FloatFormat(std::uint32_t rateHz, std::uint32_t channelMask)
{
    return {.guidFormatType = Platform::kSubFormatIeeeFloat,
            .dwSamplesPerFrame = static_cast<std::uint32_t>(std::popcount(channelMask)),
            .dwBytesPerSampleContainer = sizeof(float),
            .dwValidBitsPerSample = 32,
            .fFramesPerSecond = static_cast<float>(rateHz),
            .dwChannelMask = channelMask};
}

MediaType MakeMediaType(const UNCOMPRESSEDAUDIOFORMAT& format)
{
    return MediaType(new CAudioMediaType(format));
}

MediaType MakeMediaType(std::span<const std::byte> waveFormat)
{
    return MediaType(new CAudioMediaType(waveFormat));
}

MediaType MakeMediaType(const UNCOMPRESSEDAUDIOFORMAT& format, std::u16string_view applicationName,
                        OrvaneAPO::ApplicationKind kind)
{
    using Extended = OrvaneAPO::WaveFormatExtensibleApp;
    Extended extended{
        .wave = Platform::ToWaveFormat(format), .signature = OrvaneAPO::kExtendedFormatSignature, .kind = kind};
    extended.wave.Format.cbSize = OrvaneAPO::kExtraBytes<Extended>;
    applicationName.copy(extended.name.data(), extended.name.size());
    return MakeMediaType(std::as_bytes(std::span(&extended, 1)));
}

UNCOMPRESSEDAUDIOFORMAT Describe(const MediaType& type)
{
    UNCOMPRESSEDAUDIOFORMAT format{};
    type->GetUncompressedAudioFormat(&format);
    return format;
}

} // namespace OrvaneHost
