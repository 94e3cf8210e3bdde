/*
 * Runs the linked fuzz target once on the bytes of each corpus entry, whose file name is added to
 * any failure.
 */
#include "tests/fuzz/fuzz_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Testing {
namespace {

/// The working folder is the target's corpus.
TEST(Corpus, PassesItsFuzzTarget)
{
    std::size_t count = 0;
    for (const std::filesystem::path& path : std::filesystem::directory_iterator(".")) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream file(path, std::ios::binary);
        RunFuzzInput(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
        ++count;
    }
    // Without this, an empty folder would pass with nothing replayed.
    EXPECT_GT(count, 0U);
}

} // namespace
} // namespace Testing
