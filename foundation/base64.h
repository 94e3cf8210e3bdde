// Base64 (RFC 4648: standard alphabet, padded, no line breaks), in which preset files carry binary values.
// On failure the output is left as it was.
#pragma once

#include "foundation/result.h"

#include <cstddef>
#include <vector>

namespace Common {

Result base64_encode(std::span<const std::byte> bytes, std::u16string& text);

/// Refuses only a length that is no multiple of 4: a character outside the alphabet counts as zero bits.
Result base64_decode(std::u16string_view text, std::vector<std::byte>& bytes);

} // namespace Common
