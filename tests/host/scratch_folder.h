// A folder of its own for each test, with the means to put files there and to read them back.
#pragma once

#include "host/engine/media_types.h"
#include "host/files/wav_reader.h"
#include "host/files/wav_writer.h"
#include "tests/support/signals.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace Testing {

/// The problem's text, or nothing.
inline std::string Said(const OrvaneHost::Outcome& outcome)
{
    // An outcome without a problem is false. Comparing with "" instead of testing that makes a
    // failed check print the reason.
    return outcome ? outcome->text : "";
}

// Gives an AssertionResult, so that EXPECT_TRUE shows both texts when it fails.
inline testing::AssertionResult Contains(std::string_view text, std::string_view piece)
{
    return testing::AssertionResult(text.find(piece) != std::string_view::npos) << "'" << text << "' lacks " << piece;
}

class CScratchFolderTest : public testing::Test {
protected:
    // Done in the constructor and not in SetUp, so that a derived fixture's constructor can
    // already put files here.
    CScratchFolderTest() { std::filesystem::create_directory(m_folder); }
    ~CScratchFolderTest() override { std::filesystem::remove_all(m_folder); }

    std::string Path(std::string_view name) const
    {
        // Goes through UTF-8 in both directions, so the result can serve as a command line
        // argument or be given to PathOf again.
        const std::u8string path = (m_folder / OrvaneHost::PathOf(name)).u8string();
        return {path.begin(), path.end()};
    }

    // Counts the entries directly in the folder; the empty braces are the end iterator.
    auto FileCount() const { return std::distance(std::filesystem::directory_iterator(m_folder), {}); }

    std::string Put(std::string_view name, std::string_view bytes) const
    {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(OrvaneHost::PathOf(Path(name)), std::ios::binary) << bytes;
        return Path(name);
    }

    std::string Contents(std::string_view name) const
    {
        std::ostringstream bytes;
        // A file that cannot be opened yields an empty text and no error.
        bytes << std::ifstream(OrvaneHost::PathOf(Path(name)), std::ios::binary).rdbuf();
        return bytes.str();
    }

    std::string PutWav(std::string_view name, const Channels& channels, std::uint32_t mask,
                       std::uint32_t rateHz = 48000) const
    {
        // Files are made by the writer under test; wav_test compares its output byte by byte.
        OrvaneHost::CWavWriter writer;
        EXPECT_EQ(Said(writer.Create(Path(name), OrvaneHost::FloatFormat(rateHz, mask))), "");
        EXPECT_EQ(Said(writer.Write(Interleaved(channels))), "");
        EXPECT_EQ(Said(writer.Finish()), "");
        return Path(name);
    }

    /// Reads in small pieces, and leaves the format in `m_format`.
    OrvaneHost::Outcome LoadWav(std::string_view name, Signal& samples)
    {
        OrvaneHost::CWavReader reader;
        samples.clear();
        RETURN_IF_PROBLEM(reader.Open(Path(name)));
        m_format = reader.Format();
        // Three frames at a time, so that even short files take several reads.
        Signal piece(std::size_t{3} * m_format.dwSamplesPerFrame);
        // Starts at 1 only to enter the loop; Read then sets the frames it got, and 0 is the end.
        for (std::size_t frames = 1; frames > 0;) {
            RETURN_IF_PROBLEM(reader.Read(piece, frames));
            std::copy_n(piece.begin(), frames * m_format.dwSamplesPerFrame, std::back_inserter(samples));
        }
        return {};
    }

    Signal Wav(std::string_view name)
    {
        Signal samples;
        EXPECT_EQ(Said(LoadWav(name, samples)), "");
        return samples;
    }

    UNCOMPRESSEDAUDIOFORMAT m_format{};

private:
    // The random number keeps tests that run at the same time apart.
    std::filesystem::path m_folder =
        std::filesystem::temp_directory_path() / ("orvane-test-" + std::to_string(std::random_device()()));
};

/// A command line, split at its blanks.
inline std::vector<std::string> Words(const std::string& line)
{
    // There is no quoting, so a single argument cannot hold a blank.
    std::istringstream stream(line);
    return {std::istream_iterator<std::string>(stream), {}};
}

} // namespace Testing
