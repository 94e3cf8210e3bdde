// Guards the XML parser, which recurses once per level of nesting, against files that would exhaust the stack.
#pragma once

#include <cstddef>
#include <string_view>

namespace OrvaneSettings {

/// Whether the elements of `xml`, which must be valid UTF-8, nest no deeper than `maxDepth`. Malformed markup that
/// could hide a tag from this check, or from the parser, is refused too.
bool IsNestedWithin(std::string_view xml, std::size_t maxDepth);

} // namespace OrvaneSettings
