// Turns a designed ring into a three-dimensional impulse-response base, in the chunk format that the engine reads.
#pragma once

#include "tools/ring.h"

#include <string_view>

namespace OrvaneTools {

/// Sets the ring's level, cuts its responses to length and lays them out. `name` has room for 50 characters.
std::vector<std::byte> MakeBaseFile(const Ring& ring, std::u16string_view name);

} // namespace OrvaneTools
