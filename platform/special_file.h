// Tells files from the other things that a path can name.
#pragma once

#include <filesystem>

namespace Platform {

/// Whether the path leads to a device or a pipe, which can be written to but must not be replaced.
bool IsSpecialFile(const std::filesystem::path& path);

} // namespace Platform
