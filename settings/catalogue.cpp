#include "settings/catalogue.h"

#include <algorithm>

namespace OrvaneSettings {
namespace {

constexpr std::array<float, 1> kUnitImpulse{1.0f};
constexpr std::array<float, 1> kNoCoefficients{};
constexpr std::array<FloatPair, 1> kFlatCurve{{{12000.0f, 0.0f}}};
constexpr std::array<FloatPair, 1> kZeroPoint{};
constexpr std::array<FloatPair, 24> kSilentBars{};
constexpr std::array<std::byte, 1> kNoFilter{};

/// The last column of a row.
struct Values {
    ValueType type;
    SettingValue defaultValue;
    SettingValue minimum;
    SettingValue maximum;
};

template <ScalarValue T>
constexpr Values Scalar(T defaultValue, T minimum, T maximum)
{
    return {kScalarType<T>, SettingValue::Of(defaultValue), SettingValue::Of(minimum), SettingValue::Of(maximum)};
}

constexpr auto Integer = Scalar<std::int32_t>;
constexpr auto Float = Scalar<float>;

constexpr Values Boolean(bool defaultValue)
{
    return Scalar(defaultValue, false, true);
}

template <class T, std::size_t Count>
constexpr Values Array(const std::array<T, Count>& elements)
{
    return {kCountedType<T>, {.data = elements.data(), .count = Count}};
}

constexpr Values Text()
{
    return {ValueType::String, {.data = u""}};
}

constexpr Values NameList()
{
    return {ValueType::NameArray};
}

constexpr SettingDescriptor Row(SettingId id, const char16_t* name, ClientKind target, SettingClass settingClass,
                                SettingSource source, SettingState state, const Values& values)
{
    return {target,         settingClass,   source, values.type, values.defaultValue,
            values.minimum, values.maximum, name,   state,       id};
}

} // namespace

constexpr std::array<SettingDescriptor, kSettingCount> kCatalogue{
#define SETTING(name, target, settingClass, source, state, values, description)                                        \
    Row(name, u"" #name, ClientKind::target, SettingClass::settingClass, SettingSource::source, SettingState::state,   \
        values),
#include "settings/catalogue_rows.inc"
#undef SETTING
};

namespace {

template <class Field>
constexpr auto Count(Field SettingDescriptor::*field, Field value)
{
    return std::ranges::count(kCatalogue, value, field);
}

template <ScalarValue T>
constexpr bool IsDefaultInBounds(const SettingDescriptor& row)
{
    return row.type != kScalarType<T> ||
           (row.minimum.As<T>() <= row.defaultValue.As<T>() && row.defaultValue.As<T>() <= row.maximum.As<T>());
}

// The companion application is built on the same totals.
static_assert(kSettingCount == 413);
static_assert(Count(&SettingDescriptor::type, ValueType::Boolean) == 73);
static_assert(Count(&SettingDescriptor::type, ValueType::Integer) == 38);
static_assert(Count(&SettingDescriptor::type, ValueType::Float) == 275);
static_assert(Count(&SettingDescriptor::type, ValueType::PairArray) == 6);
static_assert(Count(&SettingDescriptor::type, ValueType::FloatArray) == 7);
static_assert(Count(&SettingDescriptor::type, ValueType::String) == 6);
static_assert(Count(&SettingDescriptor::type, ValueType::NameArray) == 4);
static_assert(Count(&SettingDescriptor::type, ValueType::ByteArray) == 4);
static_assert(Count(&SettingDescriptor::settingClass, SettingClass::Reported) == 32);
static_assert(Count(&SettingDescriptor::state, SettingState::Absent) == 53);
static_assert(Count(&SettingDescriptor::source, SettingSource::Profile) == 89);

static_assert(std::ranges::all_of(kCatalogue, [](const SettingDescriptor& row) {
    return row.id == kOvSet_SonicMapperOpacity ||
           (IsDefaultInBounds<std::int32_t>(row) && IsDefaultInBounds<float>(row));
}));

// Copying between stores counts on these: a profile holds scalars only, and no store supplies pairs or names.
static_assert(std::ranges::all_of(kCatalogue, [](const SettingDescriptor& row) {
    return row.source != SettingSource::Profile || IsScalar(row.type);
}));
static_assert(std::ranges::none_of(kCatalogue, [](const SettingDescriptor& row) {
    return row.IsPresent() && row.settingClass == SettingClass::Control &&
           (row.type == ValueType::PairArray || row.type == ValueType::NameArray);
}));

} // namespace

const SettingSet& ControlSettingsOf(ClientKind target)
{
    static const auto kSets = [] {
        std::array<SettingSet, static_cast<std::size_t>(ClientKind::Identity) + 1> sets;
        for (const SettingDescriptor& row : kCatalogue)
            sets[static_cast<std::size_t>(row.target)][row.id] =
                row.IsPresent() && row.settingClass == SettingClass::Control;
        return sets;
    }();
    return kSets[static_cast<std::size_t>(target)];
}

} // namespace OrvaneSettings
