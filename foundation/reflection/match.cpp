#include "foundation/log.h"
#include "foundation/reflection/type_info.h"

#include <algorithm>

namespace Common {
namespace {

/// Logs why two types, or two members or values (`what`) of types, differ. Gives false.
template <class Info, class... Args>
bool Mismatch(const char16_t* what, const Info& expected, const Info& found, std::u16string_view format,
              const Args&... args)
{
    std::array<char16_t, 640> reason;
    FormatWide(reason, format, args...);
    if constexpr (std::is_same_v<Info, CTypeInfo>) {
        Log(LogLevel::Detail, u"Match error when comparing %s %s and %s: %s", what, expected.GetName(), found.GetName(),
            reason.data());
    } else {
        Log(LogLevel::Detail, u"Match error when comparing %s %s::%s and %s::%s: %s", what,
            expected.GetOwner().GetName(), expected.GetName(), found.GetOwner().GetName(), found.GetName(),
            reason.data());
    }
    return false;
}

/// One comparison of an expected type with the type found. Names are compared without their qualifiers, which
/// are the business of the traits.
class CTypeMatch {
public:
    CTypeMatch(const CTypeInfo& expected, const CTypeInfo& found, MatchFlags flags)
        : m_expected(expected), m_found(found), m_flags(flags)
    {}

    bool MatchTypes() const
    {
        if (!MatchTraits())
            return false;
        if (m_expected.GetSize() != m_found.GetSize())
            return Fail(u"expected size %u, found %u", m_expected.GetSize(), m_found.GetSize());
        if (m_expected.GetAlignment() != m_found.GetAlignment())
            return Fail(u"expected alignment %u, found %u", m_expected.GetAlignment(), m_found.GetAlignment());
        return MatchKind();
    }

private:
    bool Allows(MatchFlags flag) const { return (m_flags & flag) != 0; }
    bool NamesDiffer() const { return m_expected.GetBaseName() != m_found.GetBaseName(); }

    template <class... Args>
    bool Fail(std::u16string_view format, const Args&... args) const
    {
        return Mismatch(u"types", m_expected, m_found, format, args...);
    }

    bool MatchTraits() const
    {
        constexpr std::uint32_t kQualifiers = TypeProperty::kConst | TypeProperty::kVolatile;
        constexpr std::uint32_t kSignedness = TypeProperty::kSigned | TypeProperty::kUnsigned;
        const std::uint32_t allowed =
            (Allows(kIgnoreQualifiers) ? kQualifiers : 0) | (Allows(kIgnoreSignedness) ? kSignedness : 0);

        const TypeTraits expected = m_expected.GetTraits();
        const TypeTraits found = m_found.GetTraits();
        const std::uint32_t different = expected.properties ^ found.properties;
        if (expected.category != found.category || (different & ~allowed) != 0) {
            return Fail(u"expected type traits 0x%08X/0x%08X, found 0x%08X/0x%08X", expected.category,
                        expected.properties, found.category, found.properties);
        }
        if ((different & kSignedness) != 0)
            Log(LogLevel::Warning, u"Warning: type signness does not match");
        return true;
    }

    bool MatchKind() const
    {
        if (m_expected.Is(TypeCategory::kVoid))
            return true;
        if (m_expected.Is(TypeCategory::kArithmetic))
            return MatchArithmetic();
        if (m_expected.Is(TypeCategory::kEnum))
            return MatchEnums();
        if (m_expected.Is(TypeCategory::kPointer))
            return m_expected.GetPointeeType()->Match(*m_found.GetPointeeType(), m_flags);
        if (m_expected.Is(TypeCategory::kArray))
            return MatchArrays();
        if (m_expected.Is(TypeCategory::kFunction))
            return MatchFunctions();
        return MatchClasses();
    }

    bool MatchArithmetic() const
    {
        if (!NamesDiffer())
            return true;
        if (!Allows(kIgnoreArithmeticNames))
            return Fail(u"type names are different");
        Log(LogLevel::Warning, u"Warning: arithmetic types are binary compatible but they are different (%s vs %s)",
            m_expected.GetName(), m_found.GetName());
        return true;
    }

    bool MatchClasses() const
    {
        if (!Allows(kIgnoreClassNames) && NamesDiffer())
            return Fail(u"classes have different names");
        return MatchLists(u"member", m_expected.GetMembers(), m_found.GetMembers(), &CMemberInfo::MatchMembers);
    }

    bool MatchEnums() const
    {
        if (!Allows(kIgnoreEnumNames) && NamesDiffer())
            return Fail(u"enums have different names");
        return Allows(kIgnoreEnumValues) || MatchLists(u"value", m_expected.GetEnumValues(), m_found.GetEnumValues(),
                                                       &CEnumValueInfo::MatchEnumValues);
    }

    bool MatchArrays() const
    {
        return m_expected.GetElementCount() == m_found.GetElementCount() &&
               m_expected.GetElementType()->Match(*m_found.GetElementType(), m_flags);
    }

    bool MatchFunctions() const
    {
        if (!m_expected.GetResultType()->Match(*m_found.GetResultType(), m_flags))
            return false;
        const auto match = [this](const CTypeInfo* expected, const CTypeInfo* found) {
            return expected->Match(*found, m_flags);
        };
        return std::ranges::equal(m_expected.GetArgumentTypes(), m_found.GetArgumentTypes(), match) ||
               Fail(u"arguments do not match");
    }

    template <class Info>
    bool MatchLists(const char16_t* what, std::span<const Info> expected, std::span<const Info> found,
                    bool (Info::*match)(const Info&, MatchFlags) const) const
    {
        const std::size_t shared = std::min(expected.size(), found.size());
        for (std::size_t i = 0; i < shared; ++i) {
            if (!(expected[i].*match)(found[i], m_flags))
                return false;
        }
        if (expected.size() > shared)
            return Fail(u"%s %s not found in %s", what, expected[shared].GetName(), m_found.GetName());
        if (found.size() > shared)
            return Fail(u"unexpected %s %s found in %s", what, found[shared].GetName(), m_found.GetName());
        return true;
    }

    const CTypeInfo& m_expected;
    const CTypeInfo& m_found;
    MatchFlags m_flags;
};

} // namespace

bool CTypeInfo::Match(const CTypeInfo& found, MatchFlags flags) const
{
    return this == &found || CTypeMatch(*this, found, flags).MatchTypes();
}

bool CMemberInfo::MatchMembers(const CMemberInfo& found, MatchFlags flags) const
{
    if ((flags & kIgnoreMemberNames) == 0 && GetName() != found.GetName())
        return Mismatch(u"members", *this, found, u"members have different names");
    if (GetOffset() != found.GetOffset())
        return Mismatch(u"members", *this, found, u"expected offset 0x%X, found 0x%X", GetOffset(), found.GetOffset());
    return GetType().Match(found.GetType(), flags) || Mismatch(u"members", *this, found, u"expected type %s, found %s",
                                                               GetType().GetName(), found.GetType().GetName());
}

bool CEnumValueInfo::MatchEnumValues(const CEnumValueInfo& found, MatchFlags flags) const
{
    if ((flags & kIgnoreEnumValues) != 0)
        return true;
    if (GetName() != found.GetName())
        return Mismatch(u"values", *this, found, u"enum values have different names");
    return GetValue() == found.GetValue() ||
           Mismatch(u"values", *this, found, u"expected value 0x%llX, found 0x%llX", GetValue(), found.GetValue());
}

} // namespace Common
