#include "settings/setting_types.h"

#include <algorithm>

namespace OrvaneSettings {

static_assert(sizeof(FloatPair) == ElementSize(ValueType::PairArray));
static_assert(sizeof(NameRecord) == ElementSize(ValueType::NameArray));

bool ValueBuffer::Assign(ValueType type, const SettingValue& source)
{
    if (IsScalar(type)) {
        value = source;
        return true;
    }

    value = {.data = data, .count = source.count};
    if (capacity < source.count + TerminatorCount(type))
        return false;
    std::byte* end = std::copy_n(static_cast<const std::byte*>(source.data), source.count * ElementSize(type),
                                 static_cast<std::byte*>(data));
    std::fill_n(end, TerminatorCount(type) * ElementSize(type), std::byte{});
    return true;
}

} // namespace OrvaneSettings
