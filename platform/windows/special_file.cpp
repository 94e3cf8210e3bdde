#include "platform/special_file.h"

#include <windows.h>

namespace Platform {

// The standard library takes "NUL" for a file that does not exist.
bool IsSpecialFile(const std::filesystem::path& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool isSpecial = GetFileType(file) != FILE_TYPE_DISK;
    CloseHandle(file);
    return isSpecial;
}

} // namespace Platform
