#include "foundation/reflection/text_writer.h"
#include "foundation/reflection/type_of.h"

#include <cstring>

namespace Common {
namespace {

using Reflection::CTextWriter;

void Print(CTextWriter& text, const void* value, const CTypeInfo& qualifiedType);

template <class T>
T Load(const void* address)
{
    T value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

/// Prints the value if it is a `T`. Built-in types have one descriptor each, so no match is needed, nor its log lines.
template <class T>
bool PrintAs(CTextWriter& text, const void* value, const CTypeInfo& type, std::u16string_view format)
{
    if (&type != &TypeOf<T>())
        return false;
    text.Append(format, Load<T>(value));
    return true;
}

bool PrintBuiltIn(CTextWriter& text, const void* value, const CTypeInfo& type)
{
    if (&type == &TypeOf<bool>()) {
        text.Append(Load<std::uint8_t>(value) != 0 ? u"true" : u"false");
        return true;
    }
    // clang-format off
    return PrintAs<char>(text, value, type, u"%C")
        || PrintAs<std::uint8_t>(text, value, type, u"%u")
        || PrintAs<std::int8_t>(text, value, type, u"%d")
        || PrintAs<std::uint16_t>(text, value, type, u"%hu")
        || PrintAs<std::int16_t>(text, value, type, u"%hd")
        || PrintAs<std::int32_t>(text, value, type, u"%d")
        || PrintAs<std::uint32_t>(text, value, type, u"%u")
        || PrintAs<Long>(text, value, type, u"%d")
        || PrintAs<std::uint64_t>(text, value, type, u"%llu")
        || PrintAs<std::int64_t>(text, value, type, u"%lld")
        || PrintAs<float>(text, value, type, u"%f")
        || PrintAs<double>(text, value, type, u"%Lf")
        || PrintAs<WideChar>(text, value, type, u"%c");
    // clang-format on
}

void PrintPointer(CTextWriter& text, const void* value, const CTypeInfo& type)
{
    if (type.GetPointeeType() == &TypeOf<char>())
        text.Append(u"%S", Load<const char*>(value));
    else if (type.GetPointeeType() == &TypeOf<char16_t>())
        text.Append(u"%s", Load<const char16_t*>(value));
    else
        text.Append(u"0x%p", Load<const void*>(value));
}

/// The text in a character array, which has no terminator when it is full.
template <class Char>
std::basic_string_view<Char> TextIn(const ArrayElements& elements)
{
    const std::basic_string_view<Char> whole(static_cast<const Char*>(elements.first), elements.count);
    return whole.substr(0, whole.find(Char{}));
}

void PrintArray(CTextWriter& text, const void* value, const CTypeInfo& type)
{
    const ArrayElements elements = type.GetElements(value);
    const CTypeInfo& elementType = type.GetElementType()->GetType();
    if (&elementType == &TypeOf<char>()) {
        text.Append(u"%S", TextIn<char>(elements));
    } else if (&elementType == &TypeOf<char16_t>()) {
        text.Append(u"%s", TextIn<char16_t>(elements));
    } else {
        text.Append(u"{");
        for (std::size_t i = 0; i < elements.count; ++i) {
            if (i > 0)
                text.Append(u", ");
            Print(text, elements[i], elementType);
        }
        text.Append(u"}");
    }
}

void PrintEnum(CTextWriter& text, const void* value, const CTypeInfo& type)
{
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t stored = 0;
    if (type.GetSize() > sizeof(stored))
        return;
    std::memcpy(&stored, value, type.GetSize());

    const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * type.GetSize());
    for (const CEnumValueInfo& named : type.GetEnumValues()) {
        if ((named.GetValue() & mask) == stored) {
            text.Append(u"%s", named.GetName());
            return;
        }
    }
    text.Append(u"%llu (0x%llX)", stored, stored);
}

void Print(CTextWriter& text, const void* value, const CTypeInfo& qualifiedType)
{
    const CTypeInfo& type = qualifiedType.GetType();
    if (type.Is(TypeCategory::kPointer))
        PrintPointer(text, value, type);
    else if (type.Is(TypeCategory::kArray))
        PrintArray(text, value, type);
    else if (type.Is(TypeCategory::kEnum))
        PrintEnum(text, value, type);
    else if (!PrintBuiltIn(text, value, type))
        text.Append(u"%s[0x%p]", qualifiedType.GetName(), value);
}

} // namespace

std::size_t FormatValue(const void* value, const CTypeInfo& type, std::span<char16_t> buffer)
{
    CTextWriter text(buffer);
    Print(text, value, type);
    return text.Length();
}

} // namespace Common
