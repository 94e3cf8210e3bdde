// A file in the temporary folder, gone again when the test ends.
#pragma once

#include "platform/guid.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Testing {

class CScratchFile {
public:
    // Also runs when Path was handed out but nothing was ever written: remove then returns false
    // and throws nothing.
    ~CScratchFile() { std::filesystem::remove(m_path); }

    const std::filesystem::path& Path() const { return m_path; }

    const std::filesystem::path& Holding(const std::string& contents) const
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is returned to the caller.
        std::ofstream(m_path, std::ios::binary) << contents;
        return m_path;
    }

    std::string Contents() const
    {
        std::ostringstream contents;
        contents << std::ifstream(m_path, std::ios::binary).rdbuf();
        return contents.str();
    }

private:
    std::filesystem::path m_path = std::filesystem::temp_directory_path() /
                                   ("orvane-" + std::to_string(Platform::CreateGuid().value().Data1) + ".lsx");
};

} // namespace Testing
