// Run-time descriptors of types, for checking that two parties mean the same structure and for printing values.
// A descriptor is read-only, owns no heap memory and needs no destruction. `TypeOf` in type_of.h gives them out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Common {

// clang-format off
namespace TypeCategory {
inline constexpr std::uint32_t kVoid          = 0x00000001;
inline constexpr std::uint32_t kIntegral      = 0x00000004;
inline constexpr std::uint32_t kFloatingPoint = 0x00000008;
inline constexpr std::uint32_t kPointer       = 0x00000010;
inline constexpr std::uint32_t kEnum          = 0x00000080;
inline constexpr std::uint32_t kClass         = 0x00000200;
inline constexpr std::uint32_t kArray         = 0x00000400;
inline constexpr std::uint32_t kFunction      = 0x00002000;
inline constexpr std::uint32_t kArithmetic    = 0x00010000;
inline constexpr std::uint32_t kScalar        = 0x00100000;
inline constexpr std::uint32_t kObject        = 0x01000000; ///< has a value: all but void and functions
inline constexpr std::uint32_t kFundamental   = 0x10000000;
inline constexpr std::uint32_t kCompound      = 0x20000000;
} // namespace TypeCategory

namespace TypeProperty {
inline constexpr std::uint32_t kAbstract          = 0x00001;
inline constexpr std::uint32_t kConst             = 0x00002;
inline constexpr std::uint32_t kEmpty             = 0x00004;
inline constexpr std::uint32_t kLiteral           = 0x00008;
inline constexpr std::uint32_t kPod               = 0x00010;
inline constexpr std::uint32_t kPolymorphic       = 0x00020;
inline constexpr std::uint32_t kSigned            = 0x00040;
inline constexpr std::uint32_t kStandardLayout    = 0x00080;
inline constexpr std::uint32_t kTrivial           = 0x00100;
inline constexpr std::uint32_t kTriviallyCopyable = 0x00200;
inline constexpr std::uint32_t kUnsigned          = 0x00400;
inline constexpr std::uint32_t kVolatile          = 0x00800;
inline constexpr std::uint32_t kFastCall          = 0x02000; ///< the one calling convention of x64
} // namespace TypeProperty

/// The differences that a match lets pass.
using MatchFlags = std::uint32_t;
inline constexpr MatchFlags kMatchExactly          = 0x00;
inline constexpr MatchFlags kIgnoreQualifiers      = 0x01;
inline constexpr MatchFlags kIgnoreSignedness      = 0x02;
inline constexpr MatchFlags kIgnoreArithmeticNames = 0x04;
inline constexpr MatchFlags kIgnoreEnumNames       = 0x08;
inline constexpr MatchFlags kIgnoreEnumValues      = 0x10;
inline constexpr MatchFlags kIgnoreClassNames      = 0x20;
inline constexpr MatchFlags kIgnoreMemberNames     = 0x40;
// clang-format on

/// The size and alignment of void and of functions, and the element count of anything but an array.
inline constexpr std::size_t kNoExtent = ~std::size_t{0};

struct TypeTraits {
    std::uint32_t category = 0;
    std::uint32_t properties = 0;
};

class CTypeInfo;

/// Refers to a descriptor that may still be under construction.
using TypeGetter = const CTypeInfo& (*)();

/// One data member of a described class.
class CMemberInfo {
public:
    CMemberInfo() = default;
    CMemberInfo(const char16_t* name, const CTypeInfo& type, std::size_t offset, TypeGetter owner)
        : m_name(name), m_type(&type), m_offset(offset), m_owner(owner)
    {}

    std::u16string_view GetName() const { return m_name; }
    const CTypeInfo& GetType() const { return *m_type; }
    std::size_t GetOffset() const { return m_offset; }
    const CTypeInfo& GetOwner() const { return m_owner(); }

    /// Where this member lies in `object`.
    const void* Locate(const void* object) const { return static_cast<const std::byte*>(object) + m_offset; }

    bool MatchMembers(const CMemberInfo& found, MatchFlags flags) const;

private:
    const char16_t* m_name = nullptr;
    const CTypeInfo* m_type = nullptr;
    std::size_t m_offset = 0;
    TypeGetter m_owner = nullptr;
};

/// One named value of a described enumeration.
class CEnumValueInfo {
public:
    CEnumValueInfo() = default;
    CEnumValueInfo(const char16_t* name, std::uint64_t value, TypeGetter owner)
        : m_name(name), m_value(value), m_owner(owner)
    {}

    std::u16string_view GetName() const { return m_name; }
    std::uint64_t GetValue() const { return m_value; } ///< sign-extended
    const CTypeInfo& GetOwner() const { return m_owner(); }

    bool MatchEnumValues(const CEnumValueInfo& found, MatchFlags flags) const;

private:
    const char16_t* m_name = nullptr;
    std::uint64_t m_value = 0;
    TypeGetter m_owner = nullptr;
};

/// The elements that one array value holds.
struct ArrayElements {
    const void* first = nullptr;
    std::size_t count = 0;
    std::size_t stride = 0;

    const void* operator[](std::size_t index) const { return static_cast<const std::byte*>(first) + index * stride; }
};

/// What a descriptor is made from. Each kind fills in what applies to it; lists must last as long as the process.
struct TypeDefinition {
    TypeTraits traits;
    std::size_t size = kNoExtent;
    std::size_t alignment = kNoExtent;
    TypeGetter decayed = nullptr;
    const char16_t* baseName = u"?";
    const CTypeInfo* unqualified = nullptr;
    const CTypeInfo* pointee = nullptr;
    const CTypeInfo* element = nullptr;
    std::size_t elementCount = kNoExtent;
    ArrayElements (*locateElements)(const void* array) = nullptr;
    const CTypeInfo* result = nullptr;
    std::span<const CTypeInfo* const> arguments;
    std::span<const CMemberInfo> members;
    std::span<const CEnumValueInfo> enumValues;
};

class CTypeInfo {
public:
    explicit CTypeInfo(const TypeDefinition& definition);

    /// The type `unqualified` with `TypeProperty::kConst`, `TypeProperty::kVolatile` or both.
    CTypeInfo(const CTypeInfo& unqualified, std::uint32_t qualifiers);

    CTypeInfo(const CTypeInfo&) = delete;
    CTypeInfo& operator=(const CTypeInfo&) = delete;

    TypeTraits GetTraits() const { return m_definition.traits; }
    bool Is(std::uint32_t category) const { return (GetTraits().category & category) != 0; }
    std::size_t GetSize() const { return m_definition.size; }
    std::size_t GetAlignment() const { return m_definition.alignment; }

    /// The display name, such as "float const[8]".
    std::u16string_view GetName() const { return m_name.data(); }

    /// The type's own name, without qualifiers; "?" for pointers, arrays and functions.
    std::u16string_view GetBaseName() const { return m_definition.baseName; }

    /// The type without its qualifiers.
    const CTypeInfo& GetType() const { return m_definition.unqualified ? *m_definition.unqualified : *this; }

    /// A pointer to the element for an array, a pointer to it for a function, otherwise the type itself.
    const CTypeInfo& GetDecayedType() const { return m_definition.decayed ? m_definition.decayed() : *this; }

    // Null or empty for the kinds that they do not apply to.
    const CTypeInfo* GetPointeeType() const { return m_definition.pointee; }
    const CTypeInfo* GetElementType() const { return m_definition.element; }
    const CTypeInfo* GetResultType() const { return m_definition.result; }
    std::span<const CTypeInfo* const> GetArgumentTypes() const { return m_definition.arguments; }
    std::span<const CMemberInfo> GetMembers() const { return m_definition.members; }
    std::span<const CEnumValueInfo> GetEnumValues() const { return m_definition.enumValues; }

    /// 0 for an array whose length is known only from its value.
    std::size_t GetElementCount() const { return m_definition.elementCount; }

    /// For array types only: the elements of the value at `array`, whether their number is fixed or not.
    ArrayElements GetElements(const void* array) const { return m_definition.locateElements(array); }

    /// Whether `found` is laid out as this type, which is the one expected. Logs the reason when it is not.
    bool Match(const CTypeInfo& found, MatchFlags flags = kMatchExactly) const;

private:
    void BuildName();

    TypeDefinition m_definition;
    std::array<char16_t, 256> m_name{};
};

/// Whether two values of `type` are the same in every member that it describes, the elements of any array included.
bool HaveSameValue(const void* first, const void* second, const CTypeInfo& type);

/// Writes the value at `value` as text, cut to fit `buffer` with its terminator. Gives the length written.
std::size_t FormatValue(const void* value, const CTypeInfo& type, std::span<char16_t> buffer);

} // namespace Common
