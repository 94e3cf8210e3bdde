/*
 * Formats text in the manner of printf into a fixed buffer, for char and char16_t alike. Run walks
 * the format, copies plain characters and hands each conversion to Convert, which takes the next
 * argument and prints it by its own type. Output passes through Put, which stops at the end of the
 * buffer, so the other steps need no bounds check. Arguments are used up strictly in order,
 * including those that a star takes for a width or precision.
 */
#include "foundation/format.h"

#include "foundation/text.h"

#include <algorithm>
#include <charconv>

namespace Common {
namespace {

// Capping widths at this value after each digit also keeps the parsed number from overflowing an
// int.
constexpr int kMaxField = 4096;
// Together with the 320 characters reserved in Print, this bounds a fixed-point double: at most
// 309 integer digits, a sign, a point and 64 decimals.
constexpr int kMaxPrecision = 64;
constexpr int kNoPrecision = -1;

/// What follows a percent sign: flags, width, precision, operand size and type letter.
struct Conversion {
    bool leftAligned = false;
    bool zeroPadded = false;
    int width = 0;
    int precision = kNoPrecision;
    std::size_t size = 0; ///< in bytes; 0 takes the argument's own
    char type = 'd';
};

template <class Char>
class CFormatter {
public:
    CFormatter(std::span<Char> buffer, std::basic_string_view<Char> format, FormatArguments arguments)
        : m_buffer(buffer), m_format(format), m_arguments(arguments)
    {}

    int Run()
    {
        // Without room for even the terminator, nothing can be written.
        if (m_buffer.empty())
            return -1;
        while (!m_format.empty()) {
            const Char next = m_format.front();
            m_format.remove_prefix(1);
            // A doubled percent sign prints one. A single sign at the very end still counts as a
            // conversion and uses up an argument.
            if (next != '%' || Accept("%"))
                Put(next);
            else
                Convert(ParseConversion());
        }
        // A full buffer has no room for the terminator, so it counts as cut and loses its last
        // unit. With four units, "abc" returns 3, while "abcd" leaves "abc" and returns -1.
        const bool cut = m_length >= m_buffer.size();
        m_buffer[cut ? m_buffer.size() - 1 : m_length] = 0;
        return cut ? -1 : static_cast<int>(m_length);
    }

private:
    bool Accept(std::string_view token)
    {
        // substr shortens the piece near the end of the format, so a token that is longer than the
        // rest does not match.
        if (!std::ranges::equal(m_format.substr(0, token.size()), token))
            return false;
        m_format.remove_prefix(token.size());
        return true;
    }

    const CFormatArgument::Value* NextArgument()
    {
        // Null once the arguments run out: the conversion then prints nothing, and a star counts
        // as 0.
        return m_used < m_arguments.size() ? &m_arguments[m_used++].Get() : nullptr;
    }

    int ParseNumber()
    {
        if (Accept("*")) {
            // get_if gives null both for a null pointer and for an argument that is no integer,
            // though the latter is used up all the same.
            const auto* given = std::get_if<CFormatArgument::Integer>(NextArgument());
            return given ? static_cast<int>(std::min<std::uint64_t>(given->bits, kMaxField)) : 0;
        }
        int number = 0;
        for (; !m_format.empty() && m_format.front() >= '0' && m_format.front() <= '9'; m_format.remove_prefix(1))
            number = std::min(number * 10 + (m_format.front() - '0'), kMaxField);
        return number;
    }

    Conversion ParseConversion()
    {
        Conversion conversion;
        // The flags are recognised in this order only, so "%-08d" sets both.
        conversion.leftAligned = Accept("-");
        conversion.zeroPadded = Accept("0");
        conversion.width = ParseNumber();
        if (Accept("."))
            conversion.precision = ParseNumber();

        // The double letter has to be tried first, since "l" would match its first half and leave
        // the second to be printed as text.
        if (Accept("ll") || Accept("L"))
            conversion.size = 8;
        else if (Accept("l"))
            conversion.size = 4;
        else if (Accept("h"))
            conversion.size = 2;

        // Without a type letter ("%l not in") the argument prints as a decimal number.
        for (const char type : std::string_view("diuxXfgcCsSp")) {
            if (Accept({&type, 1})) {
                conversion.type = type;
                break;
            }
        }
        return conversion;
    }

    void Convert(const Conversion& conversion)
    {
        // The type of the argument picks the overload, and the letter only adjusts the style. Text
        // given to "%d" prints as text, and an integer given to "%s" as a signed decimal.
        if (const auto* argument = NextArgument())
            std::visit([&](auto value) { Print(conversion, value); }, *argument);
    }

    void Print(Conversion conversion, CFormatArgument::Integer value)
    {
        if (conversion.type == 'c' || conversion.type == 'C') {
            const auto unit = static_cast<char16_t>(conversion.type == 'c' ? value.bits : value.bits & 0xFF);
            return PrintField(conversion, std::u16string_view(&unit, 1));
        }

        // Shifting the operand to the top and back cuts it to its size and fills the upper bits
        // with zeros, or with the sign if signed. For 65535, "%hu" prints 65535 but "%hd" prints
        // -1. Precision has no effect on integers.
        const std::size_t unusedBits = 64 - 8 * (conversion.size != 0 ? conversion.size : value.size);
        const std::uint64_t aligned = value.bits << unusedBits;
        const bool hexadecimal = conversion.type == 'x' || conversion.type == 'X';

        std::array<char, 24> digits;
        char* const end =
            hexadecimal || conversion.type == 'u'
                ? std::to_chars(digits.begin(), digits.end(), aligned >> unusedBits, hexadecimal ? 16 : 10).ptr
                : std::to_chars(digits.begin(), digits.end(), static_cast<std::int64_t>(aligned) >> unusedBits).ptr;
        if (conversion.type == 'X')
            std::transform(digits.begin(), end, digits.begin(), [](char c) { return c >= 'a' ? c - 'a' + 'A' : c; });
        PrintField(conversion, std::string_view(digits.begin(), end));
    }

    void Print(const Conversion& conversion, double value)
    {
        std::array<char, 320 + kMaxPrecision> digits;
        // Every letter but g gives fixed notation, so 2.5 under "%d" prints as 2.500000.
        const auto style = conversion.type == 'g' ? std::chars_format::general : std::chars_format::fixed;
        const int precision = conversion.precision == kNoPrecision ? 6 : std::min(conversion.precision, kMaxPrecision);
        char* const end = std::to_chars(digits.begin(), digits.end(), value, style, precision).ptr;
        PrintField(conversion, std::string_view(digits.begin(), end));
    }

    void Print(const Conversion& /*conversion*/, const void* pointer)
    {
        // The caller's flags and width are ignored: a pointer prints as 16 upper-case digits,
        // padded with zeros.
        Print({.zeroPadded = true, .width = 16, .type = 'X'},
              CFormatArgument::Integer{reinterpret_cast<std::uintptr_t>(pointer), sizeof(pointer)});
    }

    template <class TextChar>
    void Print(const Conversion& conversion, std::basic_string_view<TextChar> text)
    {
        // Precision counts units of the argument's own encoding, before any conversion: "%.3s" of
        // "abcdef" prints "abc".
        if (conversion.precision != kNoPrecision)
            text = text.substr(0, conversion.precision);
        PrintField(conversion, text.substr(0, text.find(TextChar{})));
    }

    template <class TextChar>
    void PrintField(const Conversion& conversion, std::basic_string_view<TextChar> text)
    {
        // Negative if the text is wider than the field, in which case Repeat writes nothing and
        // the text is not cut.
        const std::ptrdiff_t padding = conversion.width - std::ssize(text);
        if (conversion.leftAligned) {
            PutText(text);
            Repeat(' ', padding);
            return;
        }
        // The sign goes ahead of the zeros. For -5 under "%04d" the padding of 2 was counted with
        // the sign included, which gives "-005".
        if (conversion.zeroPadded && text.starts_with('-')) {
            Put('-');
            text.remove_prefix(1);
        }
        Repeat(conversion.zeroPadded ? '0' : ' ', padding);
        PutText(text);
    }

    template <class TextChar>
    void PutText(std::basic_string_view<TextChar> text)
    {
        if constexpr (std::same_as<TextChar, Char>) {
            for (const Char unit : text)
                Put(unit);
        } else {
            // TakeCodePoint shortens text as it reads, which ends the loop. The inner call gets
            // units of type Char and so takes the branch above.
            while (!text.empty())
                PutText(EncodedCodePointT<Char>(TakeCodePoint(text)).View());
        }
    }

    void Repeat(Char unit, std::ptrdiff_t count)
    {
        while (count-- > 0)
            Put(unit);
    }

    void Put(Char unit)
    {
        // Units that do not fit are dropped, and m_length stays at the buffer's size, which Run
        // takes as the mark of a cut.
        if (m_length < m_buffer.size())
            m_buffer[m_length++] = unit;
    }

    std::span<Char> m_buffer;
    std::size_t m_length = 0;
    // Holds only what is still to be parsed, as each step removes what it has read.
    std::basic_string_view<Char> m_format;
    FormatArguments m_arguments;
    std::size_t m_used = 0;
};

} // namespace

int FormatText(std::span<char16_t> buffer, std::u16string_view format, FormatArguments arguments)
{
    return CFormatter(buffer, format, arguments).Run();
}

int FormatText(std::span<char> buffer, std::string_view format, FormatArguments arguments)
{
    return CFormatter(buffer, format, arguments).Run();
}

} // namespace Common
