// Reads the system's wave formats into the component's own short description of an interleaved buffer.
#pragma once

#include "foundation/result.h"
#include "foundation/speakers.h"
#include "platform/wave_format.h"

namespace Common {

enum class SampleKind : std::int32_t {
    Unsigned8 = 0,
    Signed16 = 1,
    Packed24 = 2,
    Container32 = 3, ///< fewer valid bits, at the top of 32
    Signed32 = 4,
    Float32 = 5,
};

struct WaveBufferFormat {
    std::uint64_t channelMask = 0;
    SampleKind sampleKind = SampleKind::Signed16;

    bool operator==(const WaveBufferFormat&) const = default;

    /// Writes `format` only on success. The extension is read only if the tag is the extensible one, and its channel
    /// mask stands even when it is 0. Copy a format of unknown length with `TruncateWaveFormat` first.
    static Result FromWaveFormatExtensible(WaveBufferFormat& format, const WAVEFORMATEXTENSIBLE& wave);
};

/// The speakers meant by a format that gives only a number of channels, which must not exceed 8.
Result GetDefaultChannelMask(std::uint32_t channelCount, std::uint64_t& channelMask);

/// Copies `source` and the extra bytes behind it, as far as they fit (a warning tells of the rest). What the source
/// does not reach is zero.
void TruncateWaveFormat(WAVEFORMATEXTENSIBLE& destination, const WAVEFORMATEX& source);

} // namespace Common
