// The time that a stream spends inside `APOProcess`. It prints bare figures, for scripts/bench to lay out.
#include "bench/streams/rig.h"
#include "bench/streams/switches.h"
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

/// Milliseconds of the longest call of one switch, from the one that takes it up until it has landed, in a stream that
/// is the first of its process, so that the switch pays for all memory that it is the first to touch. Arguments: the
/// rate in Hz, the switch, and "there" or "back", for the way from where it goes to where the stream opens with. The
/// first long room goes there only, with the front pair of the sound.
void MeasureSwitch(const Workload& workload, const Sound& sound, std::span<const std::string> arguments)
{
    std::vector<Switch> switches = TableSwitches(workload);
    switches.push_back(FirstLongRoom());
    const double rateHz = arguments.empty() ? 0 : OrvaneHost::ParseNumber(arguments[0]).value_or(0);
    const auto found = arguments.size() < 2 ? switches.end() : std::ranges::find(switches, arguments[1], &Switch::name);
    const bool isBack = arguments.size() == 3 && arguments[2] == "back";
    const bool isThere = arguments.size() == 3 && arguments[2] == "there";
    if (rateHz < 1 || found == switches.end() || !(isThere || (isBack && found->name != FirstLongRoom().name)))
        Require(OrvaneHost::Misuse("Arguments of a switch: RATE_HZ NAME there|back, as in scripts/bench"));

    Sound atRate = found->name == FirstLongRoom().name ? FrontPair(sound) : sound;
    atRate.format.fFramesPerSecond = static_cast<float>(rateHz);
    CRig rig(workload);
    rig.Change(isBack ? found->there : found->away);
    CStream& stream = rig.Open(atRate);
    rig.Change(isBack ? found->away : found->there);
    PrintFigures({stream.PlayThroughChanges() / std::chrono::milliseconds(1)});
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
    return RunMeasurement({{"check", WithoutArguments(CheckEffects)},
                           {"cost", WithoutArguments(MeasureCost)},
                           {"silence", WithoutArguments(MeasureSilence)},
                           {"switch", MeasureSwitch},
                           {"one-thread", WithoutArguments(MeasureSideBySide<1>)},
                           {"eight-threads", WithoutArguments(MeasureSideBySide<8>)}},
                          count, arguments);
}
