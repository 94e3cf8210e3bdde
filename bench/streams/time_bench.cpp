// The time that a stream spends inside `APOProcess`. It prints bare figures, for scripts/bench to lay out.
#include "bench/streams/rig.h"
#include "foundation/speakers.h"

#include <algorithm>
#include <cmath>
#include <latch>
#include <thread>

namespace Bench {
namespace {

using namespace OrvaneSettings;

std::vector<float> Record(const Workload& workload, const Sound& sound)
{
    CRig rig(workload);
    CStream& stream = rig.Open(sound);
    std::vector<float> recording;
    while (recording.size() < 4 * kPeriodsPerSec * stream.Output().size()) {
        stream.Play();
        std::ranges::copy(stream.Output(), std::back_inserter(recording));
    }
    return recording;
}

/// Fails unless the sound changes when any one effect is switched off.
void CheckEffects(const Workload& workload, const Sound& sound)
{
    constexpr float kAudible = 1e-3f;
    const std::vector<float> withAll = Record(workload, sound);
    for (std::size_t effect = 0; effect < workload.switches.size(); ++effect) {
        Workload without = workload;
        without.switches[effect].value = false;
        if (std::ranges::equal(withAll, Record(without, sound),
                               [](float a, float b) { return std::abs(a - b) < kAudible; }))
            Require(OrvaneHost::Failure("%s makes no difference", Describe(workload.switches[effect].id).name));
    }
}

/// Percent of a core, over the whole sound.
void MeasureCost(const Workload& workload, const Sound& sound)
{
    CRig rig(workload);
    PrintFigures({rig.Open(sound).PlayFor(sound.Seconds())});
}

/// Percent of a core in the dearest second of sound, and in the dearest of the zeros after it. Each second counts with
/// its least over the trials: a denormal number comes back every time, and a disturbance does not.
void MeasureSilence(const Workload& workload, const Sound& sound)
{
    constexpr int kTrials = 5;
    constexpr std::size_t kSeconds = 30;
    CRig rig(workload);
    CStream& stream = rig.Open(sound);
    std::vector<double> loud(kSeconds, HUGE_VAL), silent = loud;
    for (int trial = 0; trial < kTrials; ++trial) {
        for (double& least : loud)
            least = std::min(least, stream.PlayFor(1));
        for (double& least : silent)
            least = std::min(least, stream.PlayFor(1, &CStream::PlayZeros));
    }
    PrintFigures({std::ranges::max(loud), std::ranges::max(silent)});
}

/// Every setting of a profile: its default, but for the changes.
Settings WholeProfile(const Settings& changes)
{
    Settings profile;
    for (const SettingDescriptor& row : kCatalogue) {
        if (row.source == SettingSource::Profile && row.settingClass == SettingClass::Control && row.IsPresent())
            profile.push_back({row.id, OrvaneHost::ToValue(row.type, row.defaultValue)});
    }
    profile.insert(profile.end(), changes.begin(), changes.end());
    return profile;
}

/// Milliseconds of the longest call of each change in turn: the median of the trials. Each trial has a new stream,
/// opened with `opening`, so that it pays for whatever memory a change is the first to touch.
std::vector<double> LongestCallsMs(const Workload& workload, const Sound& sound, const Settings& opening,
                                   std::initializer_list<Settings> changes)
{
    constexpr int kTrials = 7;
    std::vector<std::vector<double>> changeMs(changes.size());
    CRig rig(workload);
    for (int trial = 0; trial < kTrials; ++trial) {
        rig.Change(opening);
        CStream& stream = rig.Open(sound);
        auto ms = changeMs.begin();
        for (const Settings& settings : changes) {
            rig.Change(settings);
            (ms++)->push_back(stream.PlayThroughChanges() / std::chrono::milliseconds(1));
        }
    }
    std::vector<double> medians;
    medians.reserve(changeMs.size());
    for (std::vector<double>& ms : changeMs)
        medians.push_back(Median(std::move(ms)));
    return medians;
}

/// Milliseconds of the longest call of a switch there and back, in the dearer direction.
double LongestCallMs(const Workload& workload, const Sound& sound, const Settings& away, const Settings& back)
{
    return std::ranges::max(LongestCallsMs(workload, sound, away, {back, away}));
}

/// The same switches, all on or all off.
Settings AllSwitched(Settings switches, bool on)
{
    for (OrvaneHost::Assignment& assignment : switches)
        assignment.value = on;
    return switches;
}

/// The front left and right channels, which come first in a frame.
Sound FrontPair(const Sound& sound)
{
    const std::size_t channels = sound.format.dwSamplesPerFrame;
    Sound pair{sound.format, {}};
    pair.format.dwSamplesPerFrame = 2;
    pair.format.dwChannelMask = static_cast<std::uint32_t>(Common::kLayoutStereo);
    // In one piece, like the sound that it comes from.
    pair.samples.reserve(sound.samples.size() / channels * 2);
    for (auto frame = sound.samples.begin(); frame != sound.samples.end(); frame += channels)
        pair.samples.insert(pair.samples.end(), frame, frame + 2);
    return pair;
}

/// A line for each of 44.1, 48, 96 and 192 kHz: the rate, then the longest call while nothing, surround,
/// reverberation, the room between the shortest and the longest and between two long ones, the device's base, the
/// whole profile and all of the workload's effects at once are switched. Last, the longest call of the first switch to
/// the longest room in a stream that has set no memory aside for it: of two channels, opened with surround and
/// reverberation off in the shortest room.
void MeasureSwitches(const Workload& workload, const Sound& sound)
{
    // The booth and the large hall.
    constexpr std::int32_t kShortestRoom = 0;
    constexpr std::int32_t kLongestRoom = 4;

    Settings own = workload.parameters;
    own.insert(own.end(), workload.switches.begin(), workload.switches.end());
    const Settings withoutRoom{{kOvSet_SpkVirtualSurroundState, false},
                               {kOvSet_HpVirtualSurroundState, false},
                               {kOvSet_ReverbState, false},
                               {kOvSet_ReverbFilterId, kShortestRoom}};
    const Settings longestRoom{{kOvSet_ReverbState, true}, {kOvSet_ReverbFilterId, kLongestRoom}};

    Sound atRate = sound;
    Sound pairAtRate = FrontPair(sound);
    for (const float rateHz : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        atRate.format.fFramesPerSecond = pairAtRate.format.fFramesPerSecond = rateHz;
        const auto between = [&](const Settings& away, const Settings& back) {
            return LongestCallMs(workload, atRate, away, back);
        };
        PrintFigures({rateHz / 1000, between({}, {}),
                      between({{kOvSet_HpVirtualSurroundState, false}}, {{kOvSet_HpVirtualSurroundState, true}}),
                      between({{kOvSet_ReverbState, false}}, {{kOvSet_ReverbState, true}}),
                      between({{kOvSet_ReverbFilterId, kShortestRoom}}, {{kOvSet_ReverbFilterId, kLongestRoom}}),
                      between({{kOvSet_ReverbFilterId, 5}}, {{kOvSet_ReverbFilterId, 3}}),
                      between({{kOvSet_Device3DDatabaseId, 1}}, {{kOvSet_Device3DDatabaseId, 0}}),
                      between(WholeProfile({}), WholeProfile(own)),
                      between(AllSwitched(workload.switches, false), workload.switches),
                      LongestCallsMs(workload, pairAtRate, withoutRoom, {longestRoom}).front()});
    }
}

/// Percent of a core for the median stream, each on a thread of its own. It plays long enough for processes that were
/// started together to overlap nearly all the time.
template <std::size_t kStreams>
void MeasureSideBySide(const Workload& workload, const Sound& sound)
{
    constexpr std::size_t kSeconds = 200;
    CRig rig(workload);
    std::vector<double> percents(kStreams);
    std::latch start(kStreams);
    std::vector<std::jthread> threads;
    threads.reserve(kStreams);
    for (double& percent : percents) {
        threads.emplace_back([&start, &percent, &stream = rig.Open(sound)] {
            start.arrive_and_wait();
            percent = stream.PlayFor(kSeconds);
        });
    }
    threads.clear();
    PrintFigures({Median(percents)});
}

} // namespace
} // namespace Bench

int main(int count, char** arguments)
{
    using namespace Bench;
    return RunMeasurement({{"check", CheckEffects},
                           {"cost", MeasureCost},
                           {"silence", MeasureSilence},
                           {"switches", MeasureSwitches},
                           {"one-thread", MeasureSideBySide<1>},
                           {"eight-threads", MeasureSideBySide<8>}},
                          count, arguments);
}
