/*
 * Converts samples between the bytes of a wave and floats, four at a time. Both Convert methods
 * pass a callback to ForEachVector, which picks a coding type from the sample kind, calls back for
 * whole vectors and then for single leftover samples, and returns the byte count that moves the
 * wave pointer on. The codings share the same static interface of kBytes, ToFloat and FromFloat.
 * Samples are counted, not frames, so the number of channels plays no part in a conversion.
 */
#include "foundation/wave_converter.h"

#include <bit>
#include <cstring>

namespace Common {
namespace {

// FromFloat stores the first bytes of a 32-bit value, which are its low ones only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kLanes = 4;
using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));
using Integers = std::int32_t __attribute__((vector_size(kLanes * sizeof(std::int32_t))));

/// Integer samples stored in `Bytes` bytes, of which `Silence` is the zero level. Converts a vector at a time.
template <std::size_t Bytes, std::uint32_t Silence = 0>
struct PcmT {
    static constexpr std::size_t kBytes = Bytes;
    static constexpr int kUnusedBits = 32 - 8 * Bytes;
    static constexpr std::int32_t kLargest = INT32_MAX >> kUnusedBits;
    static constexpr float kFullScale = 1u << (8 * Bytes - 1);

    static void ToFloat(const std::byte* wave, float* samples, std::size_t count)
    {
        // At the top of its lane, a sample has its sign in place and the same scale whatever its width.
        Integers values{};
#pragma GCC unroll 4
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t stored = 0;
#pragma GCC unroll 4
            for (std::size_t byte = 0; byte < Bytes; ++byte)
                stored |= std::to_integer<std::uint32_t>(wave[i * Bytes + byte]) << (8 * byte);
            // Unsigned subtraction wraps, so the 8-bit values 0, 128 and 255 stand for -128, 0 and
            // 127, and come out as -1, 0 and 0.9921875.
            values[i] = static_cast<std::int32_t>((stored - Silence) << kUnusedBits);
        }
        const Floats scaled = __builtin_convertvector(values, Floats) * 0x1p-31f;
        // A leftover sample fills one lane; the others must not reach the caller's array.
        std::memcpy(samples, &scaled, count * sizeof(float));
    }

    static void FromFloat(const float* samples, std::byte* wave, std::size_t count)
    {
        Floats scaled{};
        std::memcpy(&scaled, samples, count * sizeof(float));
        const Integers values = Quantize(scaled * kFullScale);
#pragma GCC unroll 4
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t stored = static_cast<std::uint32_t>(values[i]) + Silence;
            std::memcpy(wave + i * Bytes, &stored, Bytes);
        }
    }

    static Integers Quantize(Floats scaled)
    {
        // For 32 bits, kLargest rounds up to 2^31 as a float, so whatever lies below the limit
        // still fits an integer.
        const Integers high = scaled >= static_cast<float>(kLargest);
        const Integers low = scaled <= -kFullScale;
        // Lanes beyond the range become 0, because converting them to an integer is undefined and
        // because the limit is merged into a 0 at the end. NaN fails the comparisons and becomes 0
        // as well, with neither limit applied.
        const Floats inRange = (scaled > -kFullScale) & ~high ? scaled : Floats{};

        // Adding a half before truncating would itself round. The fraction is exact, and a true comparison is -1.
        const Integers whole = __builtin_convertvector(inRange, Integers);
        const Floats fraction = inRange - __builtin_convertvector(whole, Floats);
        // 2.5 splits into 2 and 0.5 and gives 3; -2.5 gives -3.
        const Integers rounded = whole - (fraction >= 0.5f) + (fraction <= -0.5f);
        // At 16 bits, 1.0 scales to 32768 and is held at 32767, while `~kLargest` is -32768.
        return rounded | (high & kLargest) | (low & ~kLargest);
    }
};

// Copies the bits, so NaN and values beyond full scale pass unchanged.
struct FloatCopy {
    static constexpr std::size_t kBytes = sizeof(float);

    static void ToFloat(const std::byte* wave, float* samples, std::size_t count)
    {
        std::memcpy(samples, wave, count * kBytes);
    }

    static void FromFloat(const float* samples, std::byte* wave, std::size_t count)
    {
        std::memcpy(wave, samples, count * kBytes);
    }
};

/// Calls `convert(coding, first, count)` for each vector of `total` samples. Gives their size on the wave side.
template <class Conversion>
std::size_t ForEachVector(SampleKind kind, std::size_t total, Conversion convert)
{
    const auto run = [&](auto coding) {
        const std::size_t whole = total - total % kLanes;
        for (std::size_t first = 0; first < whole; first += kLanes)
            convert(coding, first, std::integral_constant<std::size_t, kLanes>());
        // Ten samples take vectors at 0 and 4, then single samples at 8 and 9; with 24 bits the
        // result is 30 bytes.
        for (std::size_t first = whole; first < total; ++first)
            convert(coding, first, std::integral_constant<std::size_t, 1>());
        return total * coding.kBytes;
    };
    switch (kind) {
    case SampleKind::Unsigned8:
        return run(PcmT<1, 128>());
    case SampleKind::Signed16:
        return run(PcmT<2>());
    case SampleKind::Packed24:
        return run(PcmT<3>());
    case SampleKind::Container32:
    case SampleKind::Signed32:
        return run(PcmT<4>());
    default:
        return run(FloatCopy());
    }
}

} // namespace

Result CWaveFloatConverter::SetWaveFormat(const WaveBufferFormat& format)
{
    // The kinds are checked as a range, so this relies on the order of the enumerators. A mask of
    // 0 is refused because ConvertedKind takes it to mean that no format is set.
    if (format.sampleKind < SampleKind::Unsigned8 || format.sampleKind > SampleKind::Float32 || format.channelMask == 0)
        return ReportError("Common::CWaveFloatConverter::SetWaveFormat", Result::InvalidParameter);
    m_format = format;
    return Result::Ok;
}

std::size_t CWaveFloatConverter::ChannelCount() const
{
    return static_cast<std::size_t>(std::popcount(m_format.channelMask));
}

const std::byte* CWaveToFloatConverter::Convert(const std::byte* wave, std::span<float> samples) const
{
    return wave + ForEachVector(ConvertedKind(), samples.size(), [=](auto coding, std::size_t first, auto count) {
               coding.ToFloat(wave + first * coding.kBytes, &samples[first], count);
           });
}

std::byte* CFloatToWaveConverter::Convert(std::span<const float> samples, std::byte* wave) const
{
    return wave + ForEachVector(ConvertedKind(), samples.size(), [=](auto coding, std::size_t first, auto count) {
               coding.FromFloat(&samples[first], wave + first * coding.kBytes, count);
           });
}

} // namespace Common
