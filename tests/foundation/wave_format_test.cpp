/*
 * Checks how wave format headers become a channel mask and a sample kind, and how samples then
 * pass between float and those kinds. The format tests build headers by hand and compare the
 * description, or the refusal with its logged reason. The converter tests write floats to bytes,
 * read them back, and compare both directions with a formula worked out in double precision, so
 * two errors that cancel each other would still show.
 */
#include "foundation/wave_converter.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

namespace {

using Common::SampleKind;
using Common::WaveBufferFormat;

WAVEFORMATEXTENSIBLE Plain(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t blockAlign)
{
    return {.Format = {.wFormatTag = tag, .nChannels = channels, .nBlockAlign = blockAlign, .wBitsPerSample = bits}};
}

// Samples here are 32 bits wide, so the PCM sub-format reads as Signed32. The block size is cut to
// 16 bits on the way into Plain: 0x4001 channels give 0x10004, which arrives as 4.
WAVEFORMATEXTENSIBLE Extensible(const GUID& subFormat, std::uint16_t channels, std::uint32_t mask)
{
    WAVEFORMATEXTENSIBLE wave = Plain(WAVE_FORMAT_EXTENSIBLE, channels, 32, channels * 4);
    wave.dwChannelMask = mask;
    wave.SubFormat = subFormat;
    return wave;
}

TEST(WaveFormat, ReadsSpeakersAndSampleKind)
{
    // A plain header has no mask, so one is expected from its channel count, such as 0x33 for
    // four. An extensible header keeps the mask it carries, even 0.
    const std::pair<WAVEFORMATEXTENSIBLE, WaveBufferFormat> cases[] = {
        {Plain(1, 1, 8, 1), {0x4, SampleKind::Unsigned8}},
        {Plain(1, 2, 16, 4), {0x3, SampleKind::Signed16}},
        {Plain(1, 3, 24, 9), {0x7, SampleKind::Packed24}},
        {Plain(1, 4, 32, 16), {0x33, SampleKind::Signed32}},
        {Plain(3, 5, 32, 20), {0x607, SampleKind::Float32}},
        {Plain(3, 6, 32, 24), {0x60F, SampleKind::Float32}},
        {Plain(3, 7, 32, 28), {0x70F, SampleKind::Float32}},
        {Plain(3, 8, 32, 32), {0x63F, SampleKind::Float32}},
        {Extensible(Platform::kSubFormatPcm, 10, 0x3FF), {0x3FF, SampleKind::Signed32}},
        {Extensible(Platform::kSubFormatIeeeFloat, 2, 0), {0, SampleKind::Float32}},
    };
    for (const auto& [wave, expected] : cases) {
        WaveBufferFormat format;
        EXPECT_OK(WaveBufferFormat::FromWaveFormatExtensible(format, wave));
        EXPECT_EQ(format, expected);
    }
}

TEST(WaveFormat, RefusesWhatItCannotDescribe)
{
    // A header with no channels has a block size of 0, which agrees with its sample size, so the
    // alignment check alone would not catch it.
    const struct {
        WAVEFORMATEXTENSIBLE wave;
        const char* reason;
        Result result = Result::InvalidParameter;
    } cases[] = {
        {Plain(2, 2, 16, 4), "Wave format tag is not supported"},
        {Extensible(GUID{3}, 2, 3), "Wave format sub-format is not supported"},
        {Plain(3, 9, 32, 36), "No default channel mask for such number of channels", Result::OutOfBounds},
        {Plain(1, 0, 24, 0), "no channels"},
        {Extensible(Platform::kSubFormatIeeeFloat, 0, 3), "no channels"},
        {Plain(1, 2, 24, 8), "Cannot read a wave format with such alignment"},
        {Extensible(Platform::kSubFormatPcm, 0x4001, 3), "such alignment"}, // equal in 16 bits
        {Plain(1, 2, 12, 3), "Wave format bits per sample value not supported"},
        {Plain(3, 2, 16, 4), "bits per sample"},
    };
    Testing::CLogCapture log;
    for (const auto& c : cases) {
        WaveBufferFormat format;
        EXPECT_TRUE(log.Reported(WaveBufferFormat::FromWaveFormatExtensible(format, c.wave), c.result, c.reason));
        // A refusal must leave the output as it was constructed, with nothing half filled in.
        EXPECT_EQ(format, WaveBufferFormat());
    }
}

TEST(WaveFormat, ACopyTakesOnlyTheBytesThatAreThereAndFit)
{
    // The basic header has 18 bytes and the extensible one 40, so 22 extra bytes fit exactly, 5
    // end inside the extension, and 30 are 8 too many.
    for (const std::uint16_t extraBytes : {0, 5, 22, 30}) {
        std::vector<std::uint8_t> source(sizeof(WAVEFORMATEX) + extraBytes);
        std::iota(source.begin(), source.end(), 1);
        auto& header = *reinterpret_cast<WAVEFORMATEX*>(source.data());
        header.cbSize = extraBytes;

        Testing::CLogCapture log;
        // The target starts with other contents, so bytes that the copy fails to overwrite or
        // clear show up in the comparison.
        WAVEFORMATEXTENSIBLE copy = Extensible(Platform::kSubFormatPcm, 2, 3);
        Common::TruncateWaveFormat(copy, header);
        EXPECT_EQ(bool(log.Contains("WARNING: Truncating wave format. 8 bytes will be lost.")), extraBytes == 30);
        EXPECT_EQ(log.Lines().empty(), extraBytes != 30);

        // The source is now turned into the expected result: its size field is capped at 22, and
        // the resize drops what is beyond 40 bytes or pads with zeros. The field must be written
        // first, because growing the vector can leave the header reference dangling.
        header.cbSize = std::min<std::uint16_t>(extraBytes, 22);
        source.resize(sizeof(copy));
        EXPECT_EQ(std::memcmp(&copy, source.data(), sizeof(copy)), 0) << extraBytes;
    }
}

TEST(WaveConverter, KeepsItsFormatWhenANewOneIsRefused)
{
    const WaveBufferFormat good{Common::kLayout5Point1, SampleKind::Packed24};
    Common::CWaveToFloatConverter converter;
    ASSERT_OK(converter.SetWaveFormat(good));
    Testing::CLogCapture log;
    for (const WaveBufferFormat bad :
         {WaveBufferFormat{0, SampleKind::Float32}, {3, SampleKind{6}}, {3, SampleKind{-1}}})
        EXPECT_TRUE(log.Reported(converter.SetWaveFormat(bad), Result::InvalidParameter, "SetWaveFormat"));
    EXPECT_EQ(converter.Format(), good);
    EXPECT_EQ(converter.ChannelCount(), 6u);
}

TEST(WaveConverter, IntegerKindsFollowTheirFormulasBothWays)
{
    const std::pair<SampleKind, std::size_t> kinds[] = {
        {SampleKind::Unsigned8, 1},   {SampleKind::Signed16, 2}, {SampleKind::Packed24, 3},
        {SampleKind::Container32, 4}, {SampleKind::Signed32, 4},
    };
    for (const auto& [kind, bytes] : kinds) {
        // One more than the highest positive level: 128 for one byte, 32768 for two.
        const double fullScale = std::ldexp(1.0, static_cast<int>(8 * bytes - 1));
        const auto step = static_cast<float>(1 / fullScale);
        std::vector<float> samples{NAN};
        // These sit where rounding and clamping change the result. Halves round away from zero, so
        // 2.5 steps become 3, while the value just under half a step must stay 0.
        for (const float edge :
             {0.0f, 0.49999997f * step, 0.5f * step, 2.5f * step, 1 - step / 2, 0.99999994f, 1.0f, 1e30f, INFINITY})
            samples.insert(samples.end(), {edge, -edge});
        // Seeded anew for each kind, so all of them get the same series and a failure can be
        // repeated.
        std::mt19937 random(1);
        std::generate_n(std::back_inserter(samples), 1000,
                        [&] { return std::uniform_real_distribution(-1.1f, 1.1f)(random); });

        Common::CFloatToWaveConverter toWave;
        Common::CWaveToFloatConverter toFloat;
        ASSERT_OK(toWave.SetWaveFormat({Common::kLayoutMono, kind}));
        ASSERT_OK(toFloat.SetWaveFormat({Common::kLayoutMono, kind}));
        // The extra byte puts the samples at an odd offset, so the converters have to cope with
        // unaligned wave data.
        std::vector<std::byte> storage(1 + samples.size() * bytes);
        std::byte* const wave = &storage[1];
        std::vector<float> back(samples.size());
        EXPECT_EQ(toWave.Convert(samples, wave), storage.data() + storage.size());
        EXPECT_EQ(toFloat.Convert(wave, back), storage.data() + storage.size());

        for (std::size_t i = 0; i < samples.size(); ++i) {
            // NaN is stored as silence. At 16 bits 1.0 would give 32768 and is clamped to 32767,
            // while -1.0 reaches -32768 exactly.
            const double level =
                std::isnan(samples[i]) ? 0 : std::clamp(std::round(samples[i] * fullScale), -fullScale, fullScale - 1);
            // Eight-bit samples are unsigned with silence at 128, so levels from -128 to 127 are
            // stored as 0 to 255.
            const std::int64_t stored = static_cast<std::int64_t>(level) + (bytes == 1 ? 128 : 0);
            // Comparing the first bytes of the 64-bit integer relies on little-endian order, which
            // puts the low bytes first.
            ASSERT_EQ(std::memcmp(wave + i * bytes, &stored, bytes), 0) << bytes << " bytes: " << samples[i];
            ASSERT_EQ(back[i], static_cast<float>(level / fullScale)) << bytes << " bytes: " << samples[i];
        }
    }
}

TEST(WaveConverter, FloatsPassUnchanged)
{
    // Values beyond full scale, and even infinity, must come through without the clamping that
    // integer kinds get.
    const std::array samples{0.25f, -3.0f, 1e-20f, INFINITY, 7.0f};
    std::array<std::byte, sizeof(samples)> wave{};
    std::array<float, samples.size()> back{};
    Common::CFloatToWaveConverter toWave;
    ASSERT_OK(toWave.SetWaveFormat({Common::kLayoutMono, SampleKind::Float32}));
    EXPECT_EQ(toWave.Convert(samples, wave.data()), wave.data() + wave.size());
    // This converter is never given a format, so the test also fixes that a new one reads floats.
    Common::CWaveToFloatConverter().Convert(wave.data(), back);
    EXPECT_EQ(back, samples);
}

} // namespace
