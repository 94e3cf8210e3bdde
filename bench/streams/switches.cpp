/*
 * Builds the lists of settings that the benchmarks switch a stream between. Whole profiles come
 * from the catalogue's defaults, followed by the workload's own settings. TableSwitches and
 * OpeningSettings share these helpers, so the list that undoes the switches matches what they
 * change.
 */
#include "bench/streams/switches.h"

namespace Bench {
namespace {

using namespace OrvaneSettings;

// The booth and the large hall.
constexpr std::int32_t kShortestRoom = 0;
constexpr std::int32_t kLongestRoom = 4;

/// Every setting of a profile: its default, but for the changes.
Settings WholeProfile(const Settings& changes)
{
    Settings profile;
    for (const SettingDescriptor& row : kCatalogue) {
        if (row.source == SettingSource::Profile && row.settingClass == SettingClass::Control && row.IsPresent())
            profile.push_back({row.id, OrvaneHost::ToValue(row.type, row.defaultValue)});
    }
    // An id may now be in the list twice, its default first and the change after it, so the order
    // must be kept.
    profile.insert(profile.end(), changes.begin(), changes.end());
    return profile;
}

/// The same switches, all on or all off.
Settings AllSwitched(Settings switches, bool on)
{
    for (OrvaneHost::Assignment& assignment : switches)
        assignment.value = on;
    return switches;
}

/// The workload's settings, which its streams open with.
Settings Own(const Workload& workload)
{
    Settings own = workload.parameters;
    // Parameters before switches, the order in which the rig applies them too.
    own.insert(own.end(), workload.switches.begin(), workload.switches.end());
    return own;
}

} // namespace

std::vector<Switch> TableSwitches(const Workload& workload)
{
    // "nothing" has two empty lists, which shows what the measurement gives without a change.
    // "room-0-4" spells out the two room constants, so the name must change with them.
    return {{"nothing", {}, {}},
            {"surround", {{kOvSet_HpVirtualSurroundState, false}}, {{kOvSet_HpVirtualSurroundState, true}}},
            {"reverberation", {{kOvSet_ReverbState, false}}, {{kOvSet_ReverbState, true}}},
            {"room-0-4", {{kOvSet_ReverbFilterId, kShortestRoom}}, {{kOvSet_ReverbFilterId, kLongestRoom}}},
            {"room-5-3", {{kOvSet_ReverbFilterId, 5}}, {{kOvSet_ReverbFilterId, 3}}},
            {"base", {{kOvSet_Device3DDatabaseId, 1}}, {{kOvSet_Device3DDatabaseId, 0}}},
            {"profile", WholeProfile({}), WholeProfile(Own(workload))},
            {"effects", AllSwitched(workload.switches, false), workload.switches}};
}

Settings OpeningSettings(const Workload& workload)
{
    Settings settings = WholeProfile(Own(workload));
    const SettingDescriptor& base = Describe(kOvSet_Device3DDatabaseId);
    // The "base" switch changes this setting as well, so its default is added to what the profile
    // covers.
    settings.push_back({base.id, OrvaneHost::ToValue(base.type, base.defaultValue)});
    return settings;
}

Switch FirstLongRoom()
{
    // Surround is off for both speakers and headphones, and `there` does not mention it, so it
    // stays off while reverberation and the room change together.
    return {"first-long-room",
            {{kOvSet_SpkVirtualSurroundState, false},
             {kOvSet_HpVirtualSurroundState, false},
             {kOvSet_ReverbState, false},
             {kOvSet_ReverbFilterId, kShortestRoom}},
            {{kOvSet_ReverbState, true}, {kOvSet_ReverbFilterId, kLongestRoom}}};
}

} // namespace Bench
