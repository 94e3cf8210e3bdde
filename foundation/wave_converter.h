// Converts interleaved samples between a wave format and 32-bit float, in which full scale is 1.
// A conversion allocates nothing, and the wave side needs no alignment.
#pragma once

#include "foundation/wave_format.h"

namespace Common {

/// The format that a converter works in. Until one is set, samples are copied as floats.
class CWaveFloatConverter {
public:
    /// Takes any known sample kind with at least one speaker; otherwise the converter stays as it was.
    Result SetWaveFormat(const WaveBufferFormat& format);

    const WaveBufferFormat& Format() const { return m_format; }
    std::size_t ChannelCount() const;

protected:
    SampleKind ConvertedKind() const { return m_format.channelMask != 0 ? m_format.sampleKind : SampleKind::Float32; }

private:
    WaveBufferFormat m_format;
};

class CWaveToFloatConverter : public CWaveFloatConverter {
public:
    /// Fills `samples` from `wave`, and gives the position behind what it read.
    const std::byte* Convert(const std::byte* wave, std::span<float> samples) const;
};

class CFloatToWaveConverter : public CWaveFloatConverter {
public:
    /// Writes `samples` to `wave`, and gives the position behind what it wrote. For the integer kinds it rounds half
    /// away from zero and saturates, and NaN becomes silence.
    std::byte* Convert(std::span<const float> samples, std::byte* wave) const;
};

} // namespace Common
