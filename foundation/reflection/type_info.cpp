#include "foundation/reflection/type_info.h"

#include "foundation/reflection/text_writer.h"

namespace Common {

// Engines that are still alive when the module unloads may use descriptors after static destructors have begun.
static_assert(std::is_trivially_destructible_v<CTypeInfo>);

CTypeInfo::CTypeInfo(const TypeDefinition& definition) : m_definition(definition)
{
    BuildName();
}

CTypeInfo::CTypeInfo(const CTypeInfo& unqualified, std::uint32_t qualifiers) : m_definition(unqualified.m_definition)
{
    m_definition.unqualified = &unqualified;
    m_definition.traits.properties |= qualifiers;
    FormatWide(m_name, qualifiers & TypeProperty::kConst ? u"%s const" : u"%s", unqualified.GetName());
}

void CTypeInfo::BuildName()
{
    Reflection::CTextWriter name(m_name);
    if (Is(TypeCategory::kPointer)) {
        name.Append(u"%s *", GetPointeeType()->GetName());
    } else if (Is(TypeCategory::kArray)) {
        name.Append(GetElementCount() == 0 ? u"%s[]" : u"%s[%u]", GetElementType()->GetName(), GetElementCount());
    } else if (Is(TypeCategory::kFunction)) {
        name.Append(u"%s __fastcall(", GetResultType()->GetName());
        const char16_t* separator = u"";
        for (const CTypeInfo* argument : GetArgumentTypes()) {
            name.Append(u"%s%s", separator, argument->GetName());
            separator = u", ";
        }
        name.Append(GetArgumentTypes().empty() ? u"void)" : u")");
    } else {
        name.Append(u"%s", GetBaseName());
    }
}

} // namespace Common
