// Files that the user names: opened with a reason for any failure, and replaced only by a complete successor.
#pragma once

#include "host/problem.h"

#include <filesystem>
#include <fstream>
#include <span>

namespace OrvaneHost {

/// `name` is UTF-8, or whatever bytes the system's own names may hold.
std::filesystem::path PathOf(std::string_view name);

class CInputFile {
public:
    Outcome Open(std::string_view name);
    void Close() { m_file.close(); }
    const std::string& Name() const { return m_name; }

    /// `size` falls short of the buffer only at the end of the file.
    Outcome Read(std::span<std::byte> buffer, std::size_t& size);

    /// Stops at the end of the file. It does not seek, so the file may be a pipe.
    void Skip(std::uint64_t size) { m_file.ignore(static_cast<std::streamsize>(size)); }

private:
    std::string m_name;
    std::ifstream m_file;
};

/// Written beside its destination, which it replaces on `Commit`; without that it leaves nothing behind. A device or
/// a pipe is written directly.
class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    Outcome Create(std::string_view name);
    const std::string& Name() const { return m_name; }

    Outcome Write(std::span<const std::byte> bytes);

    /// Writes `header` over the start of the file, unless it is a pipe, and puts the file in its place.
    Outcome Commit(std::span<const std::byte> header);

private:
    Outcome Check() const;

    std::string m_name;
    std::filesystem::path m_destination;
    std::filesystem::path m_temporary; ///< empty when there is none
    std::ofstream m_file;
};

} // namespace OrvaneHost
