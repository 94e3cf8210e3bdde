/*
 * Keeps one value and one modified bit per setting in memory and checks access against the
 * catalogue. Scalars lie as raw bits in an array indexed by id, counted values as bytes in a map,
 * and `ValueOf` turns either back into a `SettingValue`. Both forms of `RWOperation` update the
 * modified bit before `CheckAccess`, so a refused access can still change it. A client loops over
 * `GetFirstModified` and a read, which clears the bit and lets the next call move on.
 */
#include "settings/settings_bank.h"

#include "foundation/log.h"

namespace OrvaneSettings {
namespace {

constexpr std::string_view kAccessContext = "OrvaneSettings::CSettingsBank::RWOperation";

// Checks the range before `Describe`, and leaves `value` as it was for a bad id. A setting that is
// absent but has a valid id still gets an answer, unlike in `CheckAccess`.
template <class Field>
Result ReadField(std::string_view context, SettingId id, Field SettingDescriptor::*field, Field& value)
{
    if (!IsSettingId(id))
        return ReportError(context, Result::InvalidParameter);
    value = Describe(id).*field;
    return Result::Ok;
}

bool IsPresent(SettingId id)
{
    return IsSettingId(id) && Describe(id).IsPresent();
}

/// Whether a write of `value` as `type` counts as a change of `stored`. The types differ in a write that is refused.
bool IsChange(ValueType storedType, const SettingValue& stored, ValueType type, const SettingValue& value)
{
    if (!IsScalar(storedType))
        return true;
    if (!IsScalar(type))
        return value.count != 0 || reinterpret_cast<std::uintptr_t>(value.data) != stored.bits;
    // A Boolean write is compared with the low byte alone. Stored bits 0x3F800000 (the float 1.0)
    // end in 00, so a Boolean write with bits 0 is no change, and `CheckAccess` then refuses it.
    const std::uint32_t width = type == ValueType::Boolean ? 0xFF : 0xFFFFFFFF;
    return (stored.bits & width) != value.bits;
}

} // namespace

CSettingsBank::CSettingsBank()
{
    for (const SettingDescriptor& row : kCatalogue) {
        if (!row.IsPresent())
            continue;
        m_modified[row.id] = true;
        // `StoreCounted` makes a map entry even for an empty default. `ValueOf` relies on that:
        // its `at` would throw for a present row without one.
        if (IsScalar(row.type))
            m_scalars[row.id] = row.defaultValue.bits;
        else
            StoreCounted(row, row.defaultValue);
    }
}

Result CSettingsBank::ReadSettingState(SettingId id, SettingState& state)
{
    return ReadField("OrvaneSettings::CSettingsBank::ReadSettingState", id, &SettingDescriptor::state, state);
}

Result CSettingsBank::ReadSettingClass(SettingId id, SettingClass& settingClass)
{
    return ReadField("OrvaneSettings::CSettingsBank::ReadSettingClass", id, &SettingDescriptor::settingClass,
                     settingClass);
}

Result CSettingsBank::ReadSettingSource(SettingId id, SettingSource& source)
{
    return ReadField("OrvaneSettings::CSettingsBank::ReadSettingSource", id, &SettingDescriptor::source, source);
}

Result CSettingsBank::ReadSettingDevice(SettingId id, ClientKind& target)
{
    return ReadField("OrvaneSettings::CSettingsBank::ReadSettingDevice", id, &SettingDescriptor::target, target);
}

Result CSettingsBank::ReadSettingType(SettingId id, ValueType& type)
{
    return ReadField("OrvaneSettings::CSettingsBank::ReadSettingType", id, &SettingDescriptor::type, type);
}

Result CSettingsBank::CheckAccess(SettingId id, ValueType type)
{
    if (IsPresent(id)) {
        if (Describe(id).type == type)
            return Result::Ok;
        Log(LogLevel::Error, u"Forbiden function call!");
    }
    return ReportError(kAccessContext, Result::NotSupported);
}

Result CSettingsBank::RWOperation(SettingId id, ValueType type, const SettingValue& value)
{
    // Compared before the store below replaces the old value. `IsPresent` comes first, since
    // `Describe` and `ValueOf` need a valid id.
    if (IsPresent(id) && IsChange(Describe(id).type, ValueOf(Describe(id)), type, value))
        m_modified[id] = true;
    RETURN_IF_FAILED(CheckAccess(id, type));

    if (!IsScalar(type))
        return CatchOutOfMemory(kAccessContext, [&] { StoreCounted(Describe(id), value); });
    m_scalars[id] = value.bits;
    return Result::Ok;
}

Result CSettingsBank::RWOperation(SettingId id, ValueType type, ValueBuffer& buffer)
{
    SetSettingModified(id, false);
    RETURN_IF_FAILED(CheckAccess(id, type));
    return buffer.Assign(type, ValueOf(Describe(id))) ? Result::Ok : ReportError(kAccessContext, Result::OutOfBounds);
}

SettingId CSettingsBank::GetFirstModified(ClientKind target, SettingClass settingClass) const
{
    // Bit `index` is matched with the row at `index`, while other methods set bits by id, so the
    // catalogue must stay ordered by id without gaps.
    for (std::size_t index = 0; index < kSettingCount; ++index) {
        if (m_modified[index] && kCatalogue[index].target == target && kCatalogue[index].settingClass == settingClass)
            return kCatalogue[index].id;
    }
    return kNoSetting;
}

void CSettingsBank::SetSettingModified(SettingId id, bool modified)
{
    if (IsSettingId(id))
        m_modified[id] = modified;
}

Result CSettingsBank::SetModified(ClientKind target, const SettingSet& modified)
{
    if (target < ClientKind::Render || target > ClientKind::Identity)
        return ReportError("OrvaneSettings::CSettingsBank::SetModified", Result::OutOfBounds);

    const SettingSet& own = ControlSettingsOf(target);
    // With `own` 0110, `m_modified` 1111 and `modified` 1010, the first part keeps 1001, the
    // second adds 0010, and the result is 1011.
    m_modified = (m_modified & ~own) | (modified & own);
    return Result::Ok;
}

SettingValue CSettingsBank::ValueOf(const SettingDescriptor& row) const
{
    if (IsScalar(row.type))
        return {.bits = m_scalars[row.id]};
    const std::vector<std::byte>& bytes = m_counted.at(row.id);
    return {.data = bytes.data(), .count = bytes.size() / ElementSize(row.type)};
}

void CSettingsBank::StoreCounted(const SettingDescriptor& row, const SettingValue& value)
{
    const auto* bytes = static_cast<const std::byte*>(value.data);
    const std::size_t size = value.count * ElementSize(row.type);
    // `value.data` must not point into this vector, as a result of `ValueOf` for this row does:
    // `reserve` may move the bytes, and `assign` does not accept its own range.
    std::vector<std::byte>& stored = m_counted[row.id];
    stored.reserve(size); // if this fails, the old value stays
    stored.assign(bytes, bytes + size);
}

} // namespace OrvaneSettings
