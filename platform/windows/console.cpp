#include "platform/console.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

namespace Platform {
namespace {

std::string ToUtf8(std::wstring_view text)
{
    std::string utf8(3 * text.size(), '\0');
    utf8.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, nullptr));
    return utf8;
}

} // namespace

std::vector<std::string> ProgramArguments(int count, char** /*arguments*/)
{
    const std::unique_ptr<wchar_t*[], decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                                 LocalFree);
    std::vector<std::string> arguments;
    for (int index = 1; wide && index < count; ++index)
        arguments.push_back(ToUtf8(wide[index]));
    return arguments;
}

bool Print(StandardStream stream, std::string_view text)
{
    const HANDLE handle = GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    const auto size = static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (DWORD mode = 0; !GetConsoleMode(handle, &mode))
        return WriteFile(handle, text.data(), size, &written, nullptr) && written == size;

    // A console would take bytes to be in its own code page.
    std::wstring wide(size, L'\0');
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(size), wide.data(), static_cast<int>(size));
    return WriteConsoleW(handle, wide.data(), length, &written, nullptr);
}

} // namespace Platform
