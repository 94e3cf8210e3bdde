// What the benchmarks of whole streams share: a machine set up for a workload, and streams that play a sound on it.
#pragma once

#include "bench/streams/workloads.h"
#include "host/companion/companion.h"
#include "host/engine/audio_system.h"
#include "host/running_effect.h"

#include <functional>

namespace Bench {

using Duration = OrvaneHost::CCallTimes::Duration;

inline constexpr std::size_t kPeriodsPerSec = 100;

struct Sound {
    UNCOMPRESSEDAUDIOFORMAT format{};
    std::vector<float> samples;

    std::uint32_t RateHz() const { return static_cast<std::uint32_t>(format.fFramesPerSecond); }
    std::size_t Seconds() const { return samples.size() / format.dwSamplesPerFrame / RateHz(); }
};

/// Ends the program if there is a problem: no figure would mean anything after it.
void Require(const OrvaneHost::Outcome& outcome);

double Median(std::vector<double> values);

/// The stream effect, from the sound's layout to stereo, in periods of 10 ms.
class CStream {
public:
    explicit CStream(const Sound& sound);

    /// The next period of the sound, which repeats. Gives the time spent inside the effect.
    Duration Play();
    /// A period of zeros that is not flagged as silent.
    Duration PlayZeros();

    /// Gives the share of a core that it took, in percent.
    double PlayFor(std::size_t seconds, Duration (CStream::*play)() = &CStream::Play);

    std::span<const float> Output() const { return m_output; }

    /// Plays until the stream has taken up all changed settings, and on through its next update. Gives the longest
    /// call. `afterEach` is called after each period.
    Duration PlayThroughChanges(const std::function<void()>& afterEach = {});

private:
    friend class CRig;

    Duration Process();

    const Sound& m_sound;
    std::size_t m_position = 0;
    std::vector<float> m_input;
    std::vector<float> m_output;
    OrvaneHost::CRunningEffect m_effect;
    OrvaneHost::CStreamKey* m_key = nullptr;
};

/// One at a time.
class CRig {
public:
    explicit CRig(const Workload& workload);

    /// The stream is past its first updates, which apply every setting once more. The sound must outlive the rig.
    CStream& Open(const Sound& sound);

    void Change(const Settings& settings);

private:
    OrvaneHost::CAudioSystem m_system;
    OrvaneHost::CCompanion m_companion;
    Platform::ComPtrT<OrvaneHost::CEndpoint> m_endpoint;
    std::list<CStream> m_streams;
};

/// Given the words that follow the file.
using Measurement = std::function<void(const Workload&, const Sound&, std::span<const std::string> arguments)>;

/// One that takes no words of its own.
Measurement WithoutArguments(void (*measure)(const Workload&, const Sound&));

/// The whole of a program that is called with "MEASUREMENT WORKLOAD FILE.wav [ARGUMENT...]".
int RunMeasurement(const std::map<std::string_view, Measurement>& measurements, int count, char** arguments);

void PrintFigures(std::initializer_list<double> figures);

} // namespace Bench
