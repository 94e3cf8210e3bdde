#include "settings/registry/stored_value.h"

#include "foundation/log.h"

#include <algorithm>
#include <cmath>

namespace OrvaneSettings {
namespace {

constexpr std::string_view kReadContext = "OrvaneSettings::COrvaneSettingsIOBaseRegistry::ReadSetting";
constexpr std::size_t kLargestAdvisedCount = 9492;

Result WriteElements(const CRegistryKey& key, const SettingDescriptor& row, const void* elements, std::size_t count)
{
    RETURN_IF_FAILED(Registry::SetDwValue(key, CountValueName(row), static_cast<std::uint32_t>(count)));
    if ((row.type == ValueType::ByteArray || row.type == ValueType::String) && count > kLargestAdvisedCount)
        Log(LogLevel::Trace, u"Error ByteArray to big for registry : %u", count);
    return Registry::SetBinaryValue(key, row.name,
                                    {static_cast<const std::byte*>(elements), count * ElementSize(row.type)});
}

Result ReadDword(const CRegistryKey& key, std::u16string_view name, std::uint32_t& value, bool& missing)
{
    const Result result = Registry::TryGetDwValue(key, name, value, missing);
    if (result != Result::Unavailable)
        return result;
    missing = true;
    return Result::Ok;
}

Result ReadElements(const CRegistryKey& key, const SettingDescriptor& row, ValueBuffer& buffer, bool& missing)
{
    std::uint32_t count = 0;
    std::size_t size = 0;
    RETURN_IF_FAILED(ReadDword(key, CountValueName(row), count, missing));
    if (!missing)
        RETURN_IF_FAILED(Registry::TryGetBinarySize(key, row.name, size, missing));
    if (missing)
        return Result::Ok;

    // A text may be followed by padding; an array must be just as long as its count says.
    const bool isText = row.type == ValueType::String;
    const std::size_t elementSize = ElementSize(row.type);
    if (isText ? count == 0 || size < count * elementSize : size != count * elementSize)
        return ReportError(kReadContext, Result::CannotRead);

    const std::size_t roomNeeded = (size + elementSize - 1) / elementSize;
    if (roomNeeded > buffer.capacity) {
        buffer.value.count = roomNeeded - TerminatorCount(row.type);
        return Result::OutOfBounds;
    }

    std::size_t sizeRead = 0;
    const Result result =
        Registry::TryGetBinaryValue(key, row.name, {static_cast<std::byte*>(buffer.data), size}, sizeRead, missing);
    if (missing)
        return result;
    // The value may have been replaced since its size was taken.
    auto* text = static_cast<char16_t*>(buffer.data);
    if (Failed(result) || sizeRead != size || (isText && text[count - 1] != u'\0')) {
        if (isText)
            text[0] = u'\0';
        return ReportError(kReadContext, Result::CannotRead);
    }
    buffer.value = {.data = buffer.data, .count = count - TerminatorCount(row.type)};
    return Result::Ok;
}

bool IsFinite(ValueType type, const SettingValue& value)
{
    if (type == ValueType::FloatArray)
        return std::ranges::all_of(std::span(static_cast<const float*>(value.data), value.count),
                                   [](float element) { return std::isfinite(element); });
    return type != ValueType::Float || std::isfinite(value.As<float>());
}

} // namespace

CRegistryName CountValueName(const SettingDescriptor& row)
{
    return CRegistryName(u"%sCount", row.name);
}

Result WriteStoredValue(const CRegistryKey& key, const SettingDescriptor& row, const SettingValue& value)
{
    if (IsScalar(row.type))
        return Registry::SetDwValue(key, row.name, value.bits);
    if (row.type != ValueType::String)
        return WriteElements(key, row, value.data, value.count);
    return CatchOutOfMemory("OrvaneSettings::COrvaneSettingsIOBaseRegistry::WriteSetting", [&] {
        const std::u16string text(std::u16string_view(static_cast<const char16_t*>(value.data), value.count));
        return WriteElements(key, row, text.c_str(), text.size() + 1);
    });
}

Result ReadStoredValue(const CRegistryKey& key, const SettingDescriptor& row, ValueBuffer& buffer, bool& missing)
{
    return IsScalar(row.type) ? ReadDword(key, row.name, buffer.value.bits, missing)
                              : ReadElements(key, row, buffer, missing);
}

void ReplaceNonFinite(const SettingDescriptor& row, ValueBuffer& buffer)
{
    if (!IsFinite(row.type, buffer.value))
        buffer.Assign(row.type, row.defaultValue); // fits: the default of a float array is one element
}

} // namespace OrvaneSettings
