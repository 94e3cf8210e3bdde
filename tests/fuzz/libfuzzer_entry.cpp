/*
 * Turns a failed GoogleTest assertion into an abort, since libFuzzer only notices crashes.
 */
#include "tests/fuzz/fuzz_target.h"

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Testing::RunFuzzInput({data, size});
    if (testing::Test::HasFailure())
        std::abort();
    return 0;
}
