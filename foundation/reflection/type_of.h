// `TypeOf<T>()`, the one descriptor of a type. It is built on first use, from any thread, and never allocates.
//
// A class or an enumeration describes itself with a function in its own namespace, declared beside it:
//
//     Common::CTypeInfo Describe(Common::Tag<UserSettings>);
//
// and defined anywhere. Members may be left out, and so may the whole list.
//
//     Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
//     {
//         return DescribeClass(tag, u"Effect::UserSettings", {{u"fGain", &UserSettings::fGain},
//                                                             {u"eMode", &UserSettings::eMode}});
//     }
//
// `DescribeEnum` takes `{u"kFast", EMode::kFast}` rows likewise. A type must not lead back to itself.
#pragma once

#include "foundation/reflection/type_info.h"

#include <bit>
#include <type_traits>
#include <vector>

namespace Common {

template <class T>
struct Tag {};

template <class T>
const CTypeInfo& TypeOf();

/// Stand-ins for the built-in types of Windows whose width differs elsewhere.
enum class Long : std::int32_t {};
enum class WideChar : char16_t {};

namespace Reflection {

template <class T>
constexpr std::uint32_t PropertiesOf()
{
    using namespace TypeProperty;
    constexpr bool kIsPod = std::is_trivial_v<T> && std::is_standard_layout_v<T>;
    return (std::is_abstract_v<T> ? kAbstract : 0) | (std::is_const_v<T> ? kConst : 0) |
           (std::is_empty_v<T> ? kEmpty : 0) | (std::is_trivial_v<T> ? kLiteral | kTrivial : 0) | (kIsPod ? kPod : 0) |
           (std::is_polymorphic_v<T> ? kPolymorphic : 0) | (std::is_signed_v<T> ? kSigned : 0) |
           (std::is_standard_layout_v<T> ? kStandardLayout : 0) |
           (std::is_trivially_copyable_v<T> ? kTriviallyCopyable : 0) | (std::is_unsigned_v<T> ? kUnsigned : 0);
}

template <class T>
TypeDefinition DefineObject(std::uint32_t category)
{
    constexpr std::size_t kSize = sizeof(T); // NOLINT(bugprone-sizeof-expression): pointers are described too
    return {.traits = {category | TypeCategory::kObject, PropertiesOf<T>()}, .size = kSize, .alignment = alignof(T)};
}

template <class Array, class Element>
CTypeInfo DescribeArray(std::size_t count)
{
    TypeDefinition definition = DefineObject<Array>(TypeCategory::kCompound | TypeCategory::kArray);
    definition.decayed = TypeOf<Element*>;
    definition.element = &TypeOf<Element>();
    definition.elementCount = count;
    definition.locateElements = [](const void* array) {
        const Array& elements = *static_cast<const Array*>(array);
        return ArrayElements{std::data(elements), std::size(elements), sizeof(Element)};
    };
    return CTypeInfo(definition);
}

/// A row of `DescribeClass`.
template <class Class>
struct MemberT : CMemberInfo {
    // In the C++ ABI of every compiler that we build with, a pointer to a data member is the member's offset.
    template <class Member, class Base>
    MemberT(const char16_t* name, Member Base::*member)
        : CMemberInfo(name, TypeOf<Member>(), std::bit_cast<std::size_t, Member Class::*>(member), TypeOf<Class>)
    {}
};

/// A row of `DescribeEnum`.
template <class Enum>
struct EnumValueT : CEnumValueInfo {
    EnumValueT(const char16_t* name, Enum value) : CEnumValueInfo(name, static_cast<std::uint64_t>(value), TypeOf<Enum>)
    {}
};

/// Copies a type's rows to storage that lasts. `Row` names the type, so each type has storage of its own.
template <class Info, class Row, std::size_t Count>
std::span<const Info> Keep(const Row (&rows)[Count])
{
    static std::array<Info, Count> kept;
    for (std::size_t i = 0; i < Count; ++i)
        kept[i] = static_cast<const Info&>(rows[i]);
    return kept;
}

template <class Class>
CTypeInfo MakeClass(const char16_t* name, std::span<const CMemberInfo> members)
{
    TypeDefinition definition = DefineObject<Class>(TypeCategory::kCompound | TypeCategory::kClass);
    definition.baseName = name;
    definition.members = members;
    return CTypeInfo(definition);
}

/// Integers are described by their width, whatever the compiler calls them; UTF-16 units count as unsigned short.
template <class T>
constexpr auto Canonical()
{
    if constexpr (!std::is_integral_v<T> || std::is_same_v<T, bool> || std::is_same_v<T, char>) {
        return std::type_identity<T>();
    } else {
        using Signed =
            std::conditional_t<sizeof(T) == 1, std::int8_t,
                               std::conditional_t<sizeof(T) == 2, std::int16_t,
                                                  std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>>>;
        return std::conditional<std::is_signed_v<T>, Signed, std::make_unsigned_t<Signed>>();
    }
}

} // namespace Reflection

template <class Class>
CTypeInfo DescribeClass(Tag<Class>, const char16_t* name)
{
    return Reflection::MakeClass<Class>(name, {});
}

template <class Class, std::size_t Count>
CTypeInfo DescribeClass(Tag<Class>, const char16_t* name,
                        const std::type_identity_t<Reflection::MemberT<Class>> (&members)[Count])
{
    return Reflection::MakeClass<Class>(name, Reflection::Keep<CMemberInfo>(members));
}

template <class Enum, std::size_t Count>
CTypeInfo DescribeEnum(Tag<Enum>, const char16_t* name,
                       const std::type_identity_t<Reflection::EnumValueT<Enum>> (&values)[Count])
{
    using namespace TypeCategory;
    TypeDefinition definition = Reflection::DefineObject<Enum>(kCompound | kScalar | kEnum);
    definition.baseName = name;
    definition.enumValues = Reflection::Keep<CEnumValueInfo>(values);
    return CTypeInfo(definition);
}

CTypeInfo Describe(Tag<void>);
CTypeInfo Describe(Tag<bool>);
CTypeInfo Describe(Tag<char>);
CTypeInfo Describe(Tag<std::int8_t>);
CTypeInfo Describe(Tag<std::uint8_t>);
CTypeInfo Describe(Tag<std::int16_t>);
CTypeInfo Describe(Tag<std::uint16_t>);
CTypeInfo Describe(Tag<std::int32_t>);
CTypeInfo Describe(Tag<std::uint32_t>);
CTypeInfo Describe(Tag<std::int64_t>);
CTypeInfo Describe(Tag<std::uint64_t>);
CTypeInfo Describe(Tag<float>);
CTypeInfo Describe(Tag<double>);
CTypeInfo Describe(Tag<Long>);
CTypeInfo Describe(Tag<WideChar>);

template <class Pointee>
CTypeInfo Describe(Tag<Pointee*>)
{
    using namespace TypeCategory;
    TypeDefinition definition = Reflection::DefineObject<Pointee*>(kCompound | kScalar | kPointer);
    definition.pointee = &TypeOf<Pointee>();
    return CTypeInfo(definition);
}

template <class Element, std::size_t Count>
CTypeInfo Describe(Tag<Element[Count]>)
{
    return Reflection::DescribeArray<Element[Count], Element>(Count);
}

template <class Element, std::size_t Count>
CTypeInfo Describe(Tag<std::array<Element, Count>>)
{
    return Reflection::DescribeArray<std::array<Element, Count>, Element>(Count);
}

template <class Element, class Allocator>
CTypeInfo Describe(Tag<std::vector<Element, Allocator>>)
{
    return Reflection::DescribeArray<std::vector<Element, Allocator>, Element>(0);
}

template <class Returned, class... Arguments>
CTypeInfo Describe(Tag<Returned(Arguments...)>)
{
    static const std::array<const CTypeInfo*, sizeof...(Arguments)> arguments{&TypeOf<Arguments>()...};
    return CTypeInfo({.traits = {TypeCategory::kCompound | TypeCategory::kFunction, TypeProperty::kFastCall},
                      .decayed = TypeOf<Returned (*)(Arguments...)>,
                      .result = &TypeOf<Returned>(),
                      .arguments = arguments});
}

template <class T>
const CTypeInfo& TypeOf()
{
    using Canonical = typename decltype(Reflection::Canonical<T>())::type;

    // The qualifiers of an array are those of its elements.
    if constexpr (!std::is_array_v<T> && !std::is_same_v<T, std::remove_cv_t<T>>) {
        static const CTypeInfo type(TypeOf<std::remove_cv_t<T>>(),
                                    (std::is_const_v<T> ? TypeProperty::kConst : 0) |
                                        (std::is_volatile_v<T> ? TypeProperty::kVolatile : 0));
        return type;
    } else if constexpr (!std::is_same_v<T, Canonical>) {
        return TypeOf<Canonical>();
    } else {
        static const CTypeInfo type = Describe(Tag<T>());
        return type;
    }
}

} // namespace Common
