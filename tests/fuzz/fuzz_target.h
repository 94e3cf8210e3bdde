// A fuzz target is one function, which says what must hold with GoogleTest's assertions. It is linked with libFuzzer's
// entry to look for faults, and with a plain test to replay its corpus.
#pragma once

#include <cstdint>
#include <span>

namespace Testing {

/// Leaves nothing behind that a later input could notice.
void RunFuzzInput(std::span<const std::uint8_t> input);

} // namespace Testing
