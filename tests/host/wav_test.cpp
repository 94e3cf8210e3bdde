/*
 * Builds WAV files byte by byte and checks that the reader decodes them or names what is wrong,
 * and that the writer's output matches such a file exactly. The helpers nest: Bytes makes the
 * fields, Plain and Extensible a format, Chunk wraps a body, and File joins format and samples
 * inside Riff. Reading goes through the fixture's LoadWav, which covers opening as well as every
 * read.
 */
#include "tests/host/scratch_folder.h"

namespace OrvaneHost {
namespace {

using namespace Testing;
using namespace std::string_literals;
using WavFiles = CScratchFolderTest;

template <class... T>
std::string Bytes(T... values)
{
    // The type of an argument sets its width: 0.5F gives 4 bytes, 0.5 gives 8 and a plain 2 gives
    // 4.
    return (std::string(reinterpret_cast<const char*>(&values), sizeof(values)) + ...);
}

std::string Chunk(const char* id, const std::string& body)
{
    // The size leaves out the zero byte that pads an odd body.
    return id + Bytes(static_cast<std::uint32_t>(body.size())) + body + std::string(body.size() % 2, '\0');
}

std::string Plain(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint32_t rateHz = 8000)
{
    // Samples take whole bytes: 12 bits need 2, so two channels make a frame of 4.
    const auto frameBytes = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    return Bytes(tag, channels, rateHz, rateHz * frameBytes, frameBytes, bits);
}

std::string Extensible(std::uint32_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t validBits,
                       std::uint32_t mask)
{
    // 22 is the number of bytes after this field. The tag forms the first 4 of the 16 bytes that
    // name the coding, and the literal adds the other 12.
    return Plain(0xFFFE, channels, bits) + Bytes(std::uint16_t{22}, validBits, mask, tag) +
           "\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71"s;
}

std::string Riff(const std::string& chunks)
{
    return Chunk("RIFF", "WAVE" + chunks);
}

std::string File(const std::string& format, const std::string& samples)
{
    return Riff(Chunk("fmt ", format) + Chunk("data", samples));
}

TEST_F(WavFiles, EveryCodingAndLayoutIsRead)
{
    // As 16-bit numbers these are 16384 and -32768, which divided by 32768 give 0.5 and -1.
    const std::string pcm16 = "\0\x40\0\x80"s;
    // Every file holds those two samples, as two frames of mono or one of stereo. 8-bit samples
    // are centred on 128, so 0xC0 is 64 / 128 = 0.5. Without a mask, mono becomes 0x4 and stereo
    // 0x3. A data size of 0xFFFFFFFF means up to the end of the file.
    const struct {
        std::string file;
        std::uint32_t mask;
    } kCases[] = {
        {File(Plain(1, 1, 8), "\xC0\0"s), 0x4},
        {File(Plain(1, 2, 12), pcm16), 0x3},
        {File(Plain(1, 1, 24) + "\0\0"s, "\0\0\x40\0\0\x80"s), 0x4},
        {File(Plain(3, 2, 32), Bytes(0.5F, -1.0F)), 0x3},
        {File(Extensible(1, 2, 32, 24, 0x600), Bytes(1 << 30, INT32_MIN)), 0x600},
        {File(Extensible(3, 2, 64, 64, 0) + "odd", Bytes(0.5, -1.0)), 0x3},
        {File(Plain(1, 2, 16), pcm16 + "\1\2\3"), 0x3}, // and some of a frame
        {Riff(Chunk("JUNK", "odd") + Chunk("fmt ", Plain(1, 1, 16)) + Chunk("LIST", "x") + Chunk("data", pcm16) +
              Chunk("id3 ", "tags")),
         0x4},
        {"RIFF\xFF\xFF\xFF\xFFWAVE" + Chunk("fmt ", Plain(1, 1, 16)) + "data\xFF\xFF\xFF\xFF" + pcm16, 0x4},
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(&test - kCases);
        Put("in.wav", test.file);
        EXPECT_EQ(Wav("in.wav"), (Signal{0.5F, -1.0F}));
        EXPECT_EQ(m_format.dwChannelMask, test.mask);
        EXPECT_EQ(m_format.fFramesPerSecond, 8000);
    }
}

TEST_F(WavFiles, BadFilesAreRefusedWithTheReason)
{
    const std::string good = File(Plain(1, 2, 16), std::string(40, '\0'));
    std::string misaligned = good;
    // The low byte of the frame size, after 12 bytes of RIFF header, 8 of chunk header and 12 of
    // format. It was 4 for two 16-bit channels.
    misaligned[32] = 3;
    // The file cut by 6 bytes has to name just that number. A size of 0xFFFFFFFF is excused for
    // data alone, so the JUNK chunk is refused.
    const std::pair<std::string, const char*> kCases[] = {
        {"", "not a WAV"},
        {Chunk("RIFF", "AVI "), "not a WAV"},
        {good.substr(0, 30), "ends before"},
        {good.substr(0, good.size() - 6), "6 bytes"},
        {Riff("JUNK\xFF\xFF\xFF\xFF" + good.substr(12)), "ends before"},
        {Riff(Chunk("data", "") + Chunk("fmt ", Plain(1, 2, 16))), "no format"},
        {File(Plain(0xFFFE, 2, 16), ""), "incomplete"},
        {File(Plain(0x55, 2, 16), ""), "0x55"},
        {File(Plain(1, 2, 0), ""), "0-bit PCM"},
        {File(Plain(1, 2, 64), ""), "64-bit PCM"},
        {File(Plain(3, 2, 16), ""), "16-bit float"},
        {File(Plain(1, 0, 16), ""), "0 channels"},
        {File(Plain(1, 2, 16, 0), ""), "at 0 Hz"},
        {File(Extensible(1, 2, 16, 24, 3), ""), "contradict"},
        {misaligned, "contradict"},
    };
    for (const auto& [file, reason] : kCases) {
        Signal samples;
        Put("in.wav", file);
        EXPECT_TRUE(Contains(Said(LoadWav("in.wav", samples)), reason));
    }
}

TEST_F(WavFiles, OutputIsExtensibleFloat)
{
    Put("ü€.wav", "older");
    // Given by channel, stored by frame: 0.25, -1, 2, 0. The 2 shows that nothing is clipped.
    PutWav("ü€.wav", {{0.25F, 2.0F}, {-1.0F, 0.0F}}, 0x600, 8000);
    EXPECT_EQ(Contents("ü€.wav"), Riff(Chunk("fmt ", Extensible(3, 2, 32, 32, 0x600)) + Chunk("fact", Bytes(2)) +
                                       Chunk("data", Bytes(0.25F, -1.0F, 2.0F, 0.0F))));
    // The older file was replaced and no temporary one stayed.
    EXPECT_EQ(FileCount(), 1);
}

} // namespace
} // namespace OrvaneHost
