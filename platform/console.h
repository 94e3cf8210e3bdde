// A program's arguments and its standard streams, as UTF-8 on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

/// The arguments after the program's name, given those of `main`, which on Windows lack what the code page lacks.
std::vector<std::string> ProgramArguments(int count, char** arguments);

enum class StandardStream { Output, Error };

/// Writes at once, and into a file or a pipe byte for byte. Gives whether all of it was written.
bool Print(StandardStream stream, std::string_view text);

} // namespace Platform
