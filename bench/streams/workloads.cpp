/*
 * Builds each named workload from plain lists of settings. Room starts from a copy of Music, and
 * Game from a copy of Room, so a change to Music reaches both, while Voice stands alone with a
 * capture device. FindWorkload builds the whole table anew on every call and hands out a copy.
 */
#include "bench/streams/workloads.h"

namespace Bench {
namespace {

using namespace OrvaneSettings;

Workload Music()
{
    Workload music{.switches = {{kOvSet_CompressorState, true}, {kOvSet_BassBoostState, true}, {kOvSet_EQState, true}},
                   .parameters = {{kOvSet_BassBoostGainDB, 6.0f}}};
    // The ids of the bands must be consecutive, because the loop steps by one: whatever lies
    // between these two ids is set to 3.0 as well.
    for (SettingId band = kOvSet_EQ31HzGainDB; band <= kOvSet_EQ16kHzGainDB; band = OffsetSetting(band, 1))
        music.parameters.push_back({band, 3.0f});
    return music;
}

Workload Room()
{
    Workload room = Music();
    room.switches.push_back({kOvSet_ReverbState, true});
    room.parameters.push_back({kOvSet_ReverbFilterId, 4});
    return room;
}

Workload Game()
{
    Workload game = Room();
    game.switches.push_back({kOvSet_HpVirtualSurroundState, true});
    return game;
}

Workload Voice()
{
    return {.device = {eCapture, Microphone, FormFactor::Microphone},
            .switches = {{kOvSet_AmbientNRState, true},
                         {kOvSet_NoiseGateState, true},
                         {kOvSet_CaptureCompressorState, true},
                         {kOvSet_CapMBCompState, true}}};
}

} // namespace

std::optional<Workload> FindWorkload(std::string_view name)
{
    const std::map<std::string_view, Workload> workloads{
        {"default", {}}, {"music", Music()}, {"room", Room()}, {"game", Game()}, {"voice", Voice()}};
    const auto found = workloads.find(name);
    return found == workloads.end() ? std::nullopt : std::optional(found->second);
}

} // namespace Bench
