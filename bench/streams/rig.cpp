/*
 * Sets up the component, an endpoint and a workload's settings, then plays a sound through effects
 * in periods of 10 ms and times the calls. The rig writes its settings before the first stream
 * opens, and a new stream is settled and has played one period before its caller gets it. Later
 * changes are written by the rig and taken up as the streams play. A problem ends the program in
 * Require, so callers have no errors to handle.
 */
#include "bench/streams/rig.h"

#include "host/files/wav_reader.h"
#include "platform/console.h"

#include <algorithm>
#include <cstdlib>

namespace Bench {
namespace {

using namespace OrvaneHost;

constexpr std::u16string_view kApplication = u"bench.exe";
constexpr std::size_t kOutputChannels = 2;
constexpr std::size_t kFramesPerRead = 1024;
constexpr int kPeriodsOfTwoUpdates = 12;

/// Of a file of 32-bit samples.
Sound ReadSound(std::string_view fileName)
{
    CWavReader reader;
    Require(reader.Open(fileName));
    // In one piece, without regrowing: a heap that has had large blocks back keeps pages, and would spare the streams
    // their page faults.
    Sound sound{reader.Format(), std::vector<float>(std::filesystem::file_size(PathOf(fileName)) / sizeof(float))};
    const std::size_t channels = sound.format.dwSamplesPerFrame;
    std::size_t count = 0;
    // `frames` starts at 1 only to enter the loop. The file's size includes its header, so the
    // buffer is larger than needed; a read of 0 frames ends the loop and the resize cuts the
    // excess.
    for (std::size_t frames = 1; frames != 0; count += frames * channels) {
        const std::span<float> rest = std::span(sound.samples).subspan(count);
        Require(reader.Read(rest.first(std::min(rest.size() / channels, kFramesPerRead) * channels), frames));
    }
    sound.samples.resize(count);
    // Seconds() rounds down, so 47999 frames at 48 kHz give 0, by which a measurement over the
    // whole sound would divide.
    if (sound.Seconds() == 0)
        Require(Failure("'%s' is shorter than a second", fileName));
    return sound;
}

} // namespace

void Require(const Outcome& outcome)
{
    if (!outcome)
        return;
    Platform::Print(Platform::StandardStream::Error, outcome->text + '\n');
    std::_Exit(static_cast<int>(outcome->status));
}

double Median(std::vector<double> values)
{
    // Of an even count this takes the upper middle value: of 8, the fifth smallest. There must be
    // at least one.
    std::ranges::sort(values);
    return values[values.size() / 2];
}

CStream::CStream(const Sound& sound)
    : m_sound(sound), m_input(sound.RateHz() / kPeriodsPerSec * sound.format.dwSamplesPerFrame),
      m_output(sound.RateHz() / kPeriodsPerSec * kOutputChannels)
{}

Duration CStream::Play()
{
    // A tail shorter than a period is skipped: of 48100 frames at 48 kHz, 100 periods play 48000
    // and the last 100 frames are left out.
    if (m_position + m_input.size() > m_sound.samples.size())
        m_position = 0;
    std::copy_n(&m_sound.samples[m_position], m_input.size(), m_input.begin());
    m_position += m_input.size();
    return Process();
}

Duration CStream::PlayZeros()
{
    std::ranges::fill(m_input, 0.0f);
    return Process();
}

Duration CStream::Process()
{
    Duration time{};
    Require(m_effect.Process(m_input, m_output, time));
    return time;
}

double CStream::PlayFor(std::size_t seconds, Duration (CStream::*play)())
{
    Duration total{};
    for (std::size_t period = 0; period < seconds * kPeriodsPerSec; ++period)
        total += (this->*play)();
    // Relative to the length of the audio, not to elapsed time: 0.5 s of calls for 10 s of audio
    // give 5.
    return 100 * total / std::chrono::seconds(seconds);
}

Duration CStream::PlayThroughChanges(const std::function<void()>& afterEach)
{
    Duration longest{};
    // Settings still due are looked for only after each 12 periods, so at least 120 ms play even
    // when nothing has changed.
    do {
        for (int period = 0; period < kPeriodsOfTwoUpdates; ++period) {
            longest = std::max(longest, Play());
            if (afterEach)
                afterEach();
        }
    } while (m_key->DueSettings().any());
    return longest;
}

CRig::CRig(const Workload& workload)
{
    if (const HRESULT result = m_system.Start(); FAILED(result))
        Require(Failure("cannot load and register the component: error 0x%08lX", result));
    const EndpointDescription endpoint{workload.device.flow, workload.device.endpointKind};
    m_endpoint = Platform::MakeComObject<CEndpoint>(endpoint);
    Require(m_companion.Open(kApplication, workload.device.settingsKind, endpoint.hardwareId));
    Change(workload.parameters);
    Change(workload.switches);
}

CStream& CRig::Open(const Sound& sound)
{
    // A list, because callers keep the reference while further streams open.
    CStream& stream = m_streams.emplace_back(sound);
    Require(stream.m_effect.Open(m_system.Component(), EffectKind::Lfx, *m_endpoint,
                                 MakeMediaType(sound.format, kApplication, OrvaneAPO::ApplicationKind::Ordinary),
                                 MakeMediaType(FloatFormat(sound.RateHz(), Common::kLayoutStereo)),
                                 sound.RateHz() / kPeriodsPerSec));
    Require(m_companion.FindNewStream(stream.m_key));
    if (!stream.m_key)
        Require(Failure("the stream has no settings"));
    stream.m_effect.Follow(*stream.m_key);
    Require(stream.m_effect.Settle());
    stream.Play(); // which is charged with the calls of settling
    return stream;
}

void CRig::Change(const Settings& settings)
{
    // Settling ends before the new settings are written, so the change is left for the periods
    // played afterwards. PlayThroughChanges relies on this to time the call that takes it up.
    for (CStream& stream : m_streams)
        Require(stream.m_effect.Settle());
    Require(m_companion.Set(settings));
}

Measurement WithoutArguments(void (*measure)(const Workload&, const Sound&))
{
    return [measure](const Workload& workload, const Sound& sound, std::span<const std::string> arguments) {
        if (!arguments.empty())
            Require(Misuse("This measurement takes nothing after the file"));
        measure(workload, sound);
    };
}

int RunMeasurement(const std::map<std::string_view, Measurement>& measurements, int count, char** arguments)
{
    const std::vector<std::string> words = Platform::ProgramArguments(count, arguments);
    const std::optional<Workload> workload = words.size() >= 3 ? FindWorkload(words[1]) : std::nullopt;
    // The sound is a temporary that lasts until the measurement returns, and so outlives the rig
    // made inside it.
    if (workload && measurements.contains(words[0]))
        measurements.at(words[0])(*workload, ReadSound(words[2]), std::span(words).subspan(3));
    else
        Require(Misuse("Arguments: MEASUREMENT WORKLOAD FILE.wav [ARGUMENT...], as in scripts/bench"));
    return 0;
}

void PrintFigures(std::initializer_list<double> figures)
{
    std::string line;
    for (const double figure : figures)
        line += Formatted(line.empty() ? "%.4f" : " %.4f", figure);
    Platform::Print(Platform::StandardStream::Output, line + '\n');
}

} // namespace Bench
