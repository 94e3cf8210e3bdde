/*
 * Passes arguments and text through byte for byte, without conversion.
 */
#include "platform/console.h"

#include <algorithm>
#include <cstdio>

namespace Platform {

std::vector<std::string> ProgramArguments(int count, char** arguments)
{
    // With a count of 0 both ends meet and the list is empty.
    return {arguments + std::min(count, 1), arguments + count};
}

bool Print(StandardStream stream, std::string_view text)
{
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    // Flushing brings late write errors into the result.
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

} // namespace Platform
