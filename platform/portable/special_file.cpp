/*
 * Asks the file system for a path's type; a missing path gives false.
 */
#include "platform/special_file.h"

namespace Platform {

bool IsSpecialFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::is_other(path, ignored);
}

} // namespace Platform
