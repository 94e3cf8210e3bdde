/*
 * Turns text into typed setting values, moves them in and out of stores, and prints them as JSON.
 * The catalogue row decides the type: `ToValue` puts the matching alternative into the variant,
 * and `std::visit` then picks the `Parse`, `ReadSetting` or `WriteSetting` overload for it.
 * Alternatives and overloads must therefore stay in step. User text passes through
 * `ParseAssignment`, which finds the setting and either parses the value or loads it from a file.
 */
#include "host/companion/value.h"

#include "foundation/text.h"
#include "host/files/files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace OrvaneHost {
namespace {

using namespace OrvaneSettings;

constexpr std::u16string_view kNamePrefix = u"kOvSet_";
constexpr std::size_t kLargestValueMb = 16;

bool IsHexadecimal(std::string_view text)
{
    return text.starts_with("0x") || text.starts_with("0X");
}

// `std::from_chars` stops at the first character it cannot use and still succeeds, so the end is
// checked too: "12x" is refused, not read as 12.
template <class T, class... Base>
std::optional<T> ParseAll(std::string_view text, Base... base)
{
    T number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base...);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

// Each takes what it can read of a text for one type of value, and otherwise tells what it had expected.

const char* Parse(std::string_view text, bool& value)
{
    const auto number = ParseWholeNumber(text, 0, 1);
    value = number == 1;
    return number ? nullptr : "0 or 1";
}

const char* Parse(std::string_view text, std::int32_t& value)
{
    // A mask may use all the bits.
    const auto number = ParseWholeNumber(text, INT32_MIN, IsHexadecimal(text) ? UINT32_MAX : INT32_MAX);
    // "0xFFFFFFFF" is 4294967295 and becomes -1 here, with the same bits; the same number in
    // decimal is refused.
    value = static_cast<std::int32_t>(number.value_or(0));
    return number ? nullptr : "a whole number of 32 bits";
}

const char* Parse(std::string_view text, float& value)
{
    // 1e39 fits a double but turns infinite as a float, and so is refused like text that is no
    // number at all.
    value = static_cast<float>(ParseNumber(text).value_or(NAN));
    return std::isfinite(value) ? nullptr : "a number that fits a float";
}

const char* Parse(std::string_view text, std::vector<float>& values)
{
    values.clear();
    // The bound is `<=` so that an empty piece after the last comma is still parsed, and refused:
    // "1," fails, as do "1,,2" and an empty text.
    for (std::size_t start = 0, end = 0; start <= text.size(); start = end + 1) {
        end = std::min(text.find(',', start), text.size());
        if (Parse(text.substr(start, end - start), values.emplace_back()))
            return "floats separated by commas";
    }
    return nullptr;
}

const char* Parse(std::string_view text, std::u16string& value)
{
    value = Common::Utf8ToWide(text);
    return nullptr;
}

// Pairs and bytes cannot be typed in. Lists of floats go to the overload above, as a non-template
// function is preferred.
template <class Element>
const char* Parse(std::string_view /*text*/, std::vector<Element>& /*values*/)
{
    return "@FILE";
}

Outcome LoadElements(std::string_view fileName, ValueType type, Value& value)
{
    CInputFile file;
    RETURN_IF_PROBLEM(file.Open(fileName));
    std::vector<std::byte> bytes;
    std::array<std::byte, 4096> piece;
    // A piece that comes back full may have more behind it; a shorter one ends the file. The limit
    // is tested after each piece, so a huge file is given up early.
    for (std::size_t size = piece.size(); size == piece.size();) {
        RETURN_IF_PROBLEM(file.Read(piece, size));
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + size);
        if (bytes.size() > kLargestValueMb << 20)
            return Failure("'%s' is too large for a setting: more than %u MB", fileName, kLargestValueMb);
    }
    if (bytes.size() % ElementSize(type) != 0)
        return Failure("'%s' does not hold a whole number of floats", fileName);
    value = ToValue(type, {.data = bytes.data(), .count = bytes.size() / ElementSize(type)});
    return {};
}

template <class Container>
Container ElementsOf(const SettingValue& value)
{
    Container elements(value.count, typename Container::value_type());
    std::copy_n(static_cast<const std::byte*>(value.data), value.count * sizeof(elements[0]),
                reinterpret_cast<std::byte*>(elements.data()));
    return elements;
}

struct JsonWriter {
    std::string operator()(bool value) const { return value ? "true" : "false"; }
    std::string operator()(std::int32_t value) const { return std::to_string(value); }
    std::string operator()(std::byte value) const { return std::to_string(std::to_integer<int>(value)); }
    std::string operator()(FloatPair pair) const { return (*this)(std::vector{pair.first, pair.second}); }

    std::string operator()(float value) const
    {
        std::array<char, 32> text{};
        // `std::to_chars` writes no terminator; the zeros that fill the array supply it.
        std::to_chars(text.data(), text.data() + text.size(), value);
        return std::isfinite(value) ? text.data() : "null";
    }

    std::string operator()(const std::u16string& value) const
    {
        std::string text = "\"";
        for (const char letter : Common::WideToUtf8(value)) {
            if (letter == '"' || letter == '\\')
                text += '\\';
            text += static_cast<unsigned char>(letter) < ' ' ? Formatted("\\u%04x", letter) : std::string(1, letter);
        }
        return text + '"';
    }

    template <class Element>
    std::string operator()(const std::vector<Element>& values) const
    {
        std::string text = "[";
        // An element prints as at least one character, so a size above 1 means that another came
        // before.
        for (const Element& value : values)
            text += (text.size() > 1 ? ", " : "") + (*this)(value);
        return text + ']';
    }
};

} // namespace

std::optional<double> ParseNumber(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (IsHexadecimal(text))
        return ParseAll<std::uint32_t>(text.substr(2), 16);
    // `std::from_chars` takes a minus but no plus, so the plus is removed; left before a minus, it
    // makes "+-5" fail.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    const std::optional<double> number = ParseAll<double>(text);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lowest, std::int64_t highest)
{
    // NaN differs from itself, so text that is no number fails the first test. "1e3" passes as
    // 1000, "1.5" does not. Bounds are compared as doubles and must lie within 2^53 to be exact.
    const double number = ParseNumber(text).value_or(NAN);
    if (number != std::trunc(number) || number < static_cast<double>(lowest) || number > static_cast<double>(highest))
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

Outcome FindSetting(std::string_view name, SettingId& id)
{
    std::u16string fullName = Common::Utf8ToWide(name);
    if (!fullName.starts_with(kNamePrefix))
        fullName.insert(0, kNamePrefix);
    const auto* row = std::ranges::find(kCatalogue, fullName, &SettingDescriptor::name);
    if (row == kCatalogue.end())
        return Misuse("unknown setting '%s'", name);
    if (!row->IsPresent())
        return Misuse("the setting %s does not exist in this build", name);
    id = row->id;
    return {};
}

Outcome ParseAssignment(std::string_view text, Assignment& assignment)
{
    // The first sign divides, so a value may contain further ones.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return Misuse("'%s' is not of the form NAME=VALUE", text);
    const std::string_view name = text.substr(0, equals);
    text.remove_prefix(equals + 1);

    RETURN_IF_PROBLEM(FindSetting(name, assignment.id));
    const SettingDescriptor& row = Describe(assignment.id);
    if (row.settingClass != SettingClass::Control)
        return Misuse("%s cannot be set: the component reports it", name);
    if (text.starts_with('@') && !IsScalar(row.type) && row.type != ValueType::String)
        return LoadElements(text.substr(1), row.type, assignment.value);

    // An empty value of the right type selects the `Parse` overload. A string that begins with '@'
    // also arrives here and is kept as it stands.
    assignment.value = ToValue(row.type, {});
    const char* expected = std::visit([&](auto& value) { return Parse(text, value); }, assignment.value);
    return expected ? Misuse("%s takes %s, not '%s'", name, expected, text) : Outcome();
}

Value ToValue(ValueType type, const SettingValue& value)
{
    switch (type) {
    case ValueType::Boolean:
        return value.As<bool>();
    case ValueType::Integer:
        return value.As<std::int32_t>();
    case ValueType::Float:
        return value.As<float>();
    case ValueType::FloatArray:
        return ElementsOf<std::vector<float>>(value);
    case ValueType::PairArray:
        return ElementsOf<std::vector<FloatPair>>(value);
    case ValueType::String:
        return ElementsOf<std::u16string>(value);
    default:
        // Types without an alternative of their own travel as bytes, so the count changes from
        // elements to bytes.
        return ElementsOf<std::vector<std::byte>>({.data = value.data, .count = value.count * ElementSize(type)});
    }
}

Result Read(AOrvaneSettingsBase& settings, SettingId id, Value& value)
{
    value = ToValue(Describe(id).type, {});
    return std::visit([&](auto& typed) { return settings.ReadSetting(id, typed); }, value);
}

Result Write(AOrvaneSettingsBase& settings, const Assignment& assignment)
{
    return std::visit([&](const auto& typed) { return settings.WriteSetting(assignment.id, typed); }, assignment.value);
}

std::string ToJson(const Value& value)
{
    return std::visit(JsonWriter(), value);
}

} // namespace OrvaneHost
