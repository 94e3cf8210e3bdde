#include "foundation/reflection/type_info.h"

#include <cstring>

namespace Common {

bool HaveSameValue(const void* first, const void* second, const CTypeInfo& qualifiedType)
{
    const CTypeInfo& type = qualifiedType.GetType();
    if (type.Is(TypeCategory::kArray)) {
        const ArrayElements ours = type.GetElements(first), theirs = type.GetElements(second);
        if (ours.count != theirs.count)
            return false;
        for (std::size_t i = 0; i < ours.count; ++i) {
            if (!HaveSameValue(ours[i], theirs[i], *type.GetElementType()))
                return false;
        }
        return true;
    }
    if (type.Is(TypeCategory::kClass)) {
        // A class that describes none of its members cannot be told apart member by member.
        if (type.GetMembers().empty())
            return false;
        for (const CMemberInfo& member : type.GetMembers()) {
            const auto* ours = static_cast<const std::byte*>(first) + member.GetOffset();
            const auto* theirs = static_cast<const std::byte*>(second) + member.GetOffset();
            if (!HaveSameValue(ours, theirs, member.GetType()))
                return false;
        }
        return true;
    }
    // Scalars by their bytes, which for a float tells -0 from 0, and keeps a NaN the same as itself.
    return type.Is(TypeCategory::kScalar) && std::memcmp(first, second, type.GetSize()) == 0;
}

} // namespace Common
