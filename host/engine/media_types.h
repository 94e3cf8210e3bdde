// The formats that a host offers to an effect, plain or carrying an application's identity.
#pragma once

#include "apo/extended_formats.h"
#include "platform/com/media_type.h"

namespace OrvaneHost {

using MediaType = Platform::ComPtrT<IAudioMediaType>;

/// 32-bit float, with a channel for each bit of the mask.
UNCOMPRESSEDAUDIOFORMAT FloatFormat(std::uint32_t rateHz, std::uint32_t channelMask);

MediaType MakeMediaType(const UNCOMPRESSEDAUDIOFORMAT& format);

/// From the bytes of a wave format and its extension, whatever they hold.
MediaType MakeMediaType(std::span<const std::byte> waveFormat);

/// A `WaveFormatExtensibleApp`.
MediaType MakeMediaType(const UNCOMPRESSEDAUDIOFORMAT& format, std::u16string_view applicationName,
                        OrvaneAPO::ApplicationKind kind);

UNCOMPRESSEDAUDIOFORMAT Describe(const MediaType& type);

} // namespace OrvaneHost
