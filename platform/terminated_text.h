// A terminated copy of a text view, for the system calls and stored formats that need one.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace Platform {

/// Stays off the heap unless the text is unusually long.
class CTerminatedText {
public:
    explicit CTerminatedText(std::u16string_view text) : m_length(text.size())
    {
        if (m_length < m_short.size())
            m_short[text.copy(m_short.data(), m_length)] = u'\0';
        else
            m_long = text;
    }

    const char16_t* Get() const { return m_long.empty() ? m_short.data() : m_long.c_str(); }
    std::span<const char16_t> WithTerminator() const { return {Get(), m_length + 1}; }

private:
    std::size_t m_length;
    std::array<char16_t, 512> m_short;
    std::u16string m_long;
};

} // namespace Platform
