#include "host/files/files.h"

#include "platform/special_file.h"

#include <cerrno>
#include <random>

namespace OrvaneHost {
namespace {

namespace fs = std::filesystem;

Problem Cannot(const char* verb, std::string_view name, std::error_code error = {errno, std::generic_category()})
{
    return Failure("cannot %s '%s': %s", verb, name, error.message());
}

} // namespace

fs::path PathOf(std::string_view name)
{
    return std::u8string(name.begin(), name.end());
}

Outcome CInputFile::Open(std::string_view name)
{
    m_name = name;
    m_file.open(PathOf(name), std::ios::binary);
    return m_file ? Outcome() : Cannot("open", m_name);
}

Outcome CInputFile::Read(std::span<std::byte> buffer, std::size_t& size)
{
    m_file.read(reinterpret_cast<char*>(buffer.data()), std::ssize(buffer));
    size = static_cast<std::size_t>(m_file.gcount());
    return m_file.bad() ? Cannot("read", m_name) : Outcome();
}

COutputFile::~COutputFile()
{
    m_file.close();
    if (std::error_code ignored; !m_temporary.empty())
        fs::remove(m_temporary, ignored);
}

Outcome COutputFile::Create(std::string_view name)
{
    m_name = name;
    m_destination = PathOf(name);
    std::error_code error;
    const fs::file_status existing = fs::status(m_destination, error);
    if (fs::is_directory(existing))
        return Cannot("write", m_name, std::make_error_code(std::errc::is_a_directory));
    if (Platform::IsSpecialFile(m_destination)) {
        m_file.open(m_destination, std::ios::binary);
        return Check();
    }

    // A link stays, and leads to the new file.
    if (fs::is_symlink(m_destination, error) && fs::exists(existing)) {
        if (m_destination = fs::canonical(m_destination, error); error)
            return Cannot("write", m_name, error);
    }
    std::random_device random;
    m_temporary = m_destination.parent_path() / Formatted("orvane-%08x%08x.tmp", random(), random());
    m_file.open(m_temporary, std::ios::binary);
    RETURN_IF_PROBLEM(Check());
    if (fs::exists(existing))
        fs::permissions(m_temporary, existing.permissions() | fs::perms::owner_write, error);
    return {};
}

Outcome COutputFile::Write(std::span<const std::byte> bytes)
{
    m_file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    return Check();
}

Outcome COutputFile::Commit(std::span<const std::byte> header)
{
    m_file.flush();
    RETURN_IF_PROBLEM(Check());
    if (m_file.rdbuf()->pubseekpos(0) == 0)
        RETURN_IF_PROBLEM(Write(header));
    m_file.close();
    if (!m_file || m_temporary.empty())
        return Check();

    std::error_code error;
    if (fs::rename(m_temporary, m_destination, error); error)
        return Cannot("write", m_name, error);
    m_temporary.clear();
    return {};
}

Outcome COutputFile::Check() const
{
    return m_file ? Outcome() : Cannot("write", m_name);
}

} // namespace OrvaneHost
