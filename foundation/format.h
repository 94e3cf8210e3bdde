// printf in the Windows dialect, into fixed buffers and without touching the heap. Arguments carry their types,
// so a format that does not fit them prints something harmless instead of crashing: text prints as text whatever
// its width, `%l…` is 32 bits and `%ll…` 64, and a conversion without an argument prints nothing.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace Common {

/// One argument of a format. It refers to text, and so must not outlive the call that it is made for.
class CFormatArgument {
public:
    struct Integer {
        std::uint64_t bits; ///< sign-extended
        std::size_t size;   ///< in bytes, after promotion to int
    };
    using Value = std::variant<Integer, double, const void*, std::string_view, std::u16string_view>;

    template <class T>
    explicit CFormatArgument(const T& value) : m_value(ToValue(value))
    {}

    const Value& Get() const { return m_value; }

private:
    template <class T>
    static Value ToValue(const T& value)
    {
        if constexpr (std::is_enum_v<T>)
            return ToValue(static_cast<std::underlying_type_t<T>>(value));
        else if constexpr (std::integral<T>)
            return Integer{static_cast<std::uint64_t>(+value), sizeof(+value)};
        else if constexpr (std::floating_point<T>)
            return static_cast<double>(value);
        else if constexpr (std::convertible_to<T, const char*>)
            return Terminated<char>(value);
        else if constexpr (std::convertible_to<T, const char16_t*>)
            return Terminated<char16_t>(value);
        else if constexpr (std::convertible_to<T, std::string_view>)
            return std::string_view(value);
        else if constexpr (std::convertible_to<T, std::u16string_view>)
            return std::u16string_view(value);
        else
            return static_cast<const void*>(value);
    }

    template <class Char>
    static Value Terminated(const Char* text)
    {
        return text ? Value(std::basic_string_view<Char>(text)) : Value(std::string_view("(null)"));
    }

    Value m_value;
};

using FormatArguments = std::span<const CFormatArgument>;

template <class... Args>
std::array<CFormatArgument, sizeof...(Args)> PackArguments(const Args&... args)
{
    return {CFormatArgument(args)...};
}

/// Formats into `buffer`, which always ends up terminated. Gives the length of the text, or -1 when it was cut.
int FormatText(std::span<char16_t> buffer, std::u16string_view format, FormatArguments arguments);
int FormatText(std::span<char> buffer, std::string_view format, FormatArguments arguments);

template <class... Args>
int FormatWide(std::span<char16_t> buffer, std::u16string_view format, const Args&... args)
{
    return FormatText(buffer, format, PackArguments(args...));
}

template <class... Args>
int FormatNarrow(std::span<char> buffer, std::string_view format, const Args&... args)
{
    return FormatText(buffer, format, PackArguments(args...));
}

} // namespace Common
