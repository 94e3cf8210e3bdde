// Formats piece after piece into one fixed buffer, which always stays terminated. What does not fit is cut.
#pragma once

#include "foundation/format.h"

namespace Common::Reflection {

class CTextWriter {
public:
    explicit CTextWriter(std::span<char16_t> buffer) : m_buffer(buffer) { Append(u""); }

    template <class... Args>
    void Append(std::u16string_view format, const Args&... args)
    {
        if (m_buffer.empty())
            return;
        const std::span<char16_t> rest = m_buffer.subspan(m_length);
        const int written = FormatWide(rest, format, args...);
        m_length += written < 0 ? rest.size() - 1 : static_cast<std::size_t>(written);
    }

    std::size_t Length() const { return m_length; }

private:
    std::span<char16_t> m_buffer;
    std::size_t m_length = 0;
};

} // namespace Common::Reflection
