// Kept apart from the descriptors, so that only the programs that show the descriptions link them.
#include "settings/catalogue.h"

#include <algorithm>

namespace OrvaneSettings {
namespace {

struct Entry {
    SettingState state;
    std::string_view description;
};

constexpr std::array<Entry, kSettingCount> kEntries{
#define SETTING(name, target, settingClass, source, state, values, description) Entry{SettingState::state, description},
#include "settings/catalogue_rows.inc"
#undef SETTING
};

// The reference describes every setting of this build, and none that it lacks, each in one line.
static_assert(std::ranges::all_of(kEntries, [](const Entry& entry) {
    return (entry.state == SettingState::Present) != entry.description.empty() &&
           entry.description.find('\n') == std::string_view::npos;
}));

} // namespace

constexpr std::array<std::string_view, kSettingCount> kDescriptions = [] {
    std::array<std::string_view, kSettingCount> descriptions;
    std::ranges::transform(kEntries, descriptions.begin(), &Entry::description);
    return descriptions;
}();

} // namespace OrvaneSettings
