/*
 * Runs an audio file through one or both effects, a period at a time, and writes the result to
 * another file. `Render` drives a `CRun` through `Prepare`, `Play` and `Finish`, in that order,
 * and stops at the first problem, so `Finish` completes the output only after a whole run. The
 * frame count in the report is the run's clock: `Play` advances it after each period, and
 * `MakeDueChanges` compares it with the times of the setting changes. The companion carries the
 * settings, and the effects hear of changes through the streams they follow.
 */
#include "host/render.h"

#include "host/companion/companion.h"
#include "host/engine/audio_system.h"
#include "host/files/wav_reader.h"
#include "host/files/wav_writer.h"
#include "host/running_effect.h"

#include <cmath>

namespace OrvaneHost {
namespace {

constexpr std::u16string_view kHostApplication = u"orvane-host.exe";
constexpr std::u16string_view kEndpointApplication = u"System";
// Gives periods of 10 ms: 480 frames at 48000 Hz, 441 at 44100 Hz.
constexpr std::uint32_t kPeriodsPerSec = 100;

// A change that no audio follows is most likely a mistake in its time, and would otherwise pass without a word.
void WarnOfUnheardChanges(const Options& options, Report& report)
{
    // Times are rounded to frames as in `MakeDueChanges`, but the limits differ. After 48000
    // frames at 48000 Hz, a change at 1 s is still made, just before the read that finds the end.
    // No audio follows it, so it is warned of, hence `>=` here.
    const double endSec = static_cast<double>(report.frames) / report.rateHz;
    for (const auto& change : options.changesBySec) {
        if (std::round(change.first * report.rateHz) >= static_cast<double>(report.frames))
            report.warnings.push_back(
                Formatted("no audio follows the change at %g s: the input ends at %g s", change.first, endSec));
    }
}

// Holds references to the options and the report, so both must outlive it.
class CRun {
public:
    CRun(const Options& options, Report& report)
        : m_options(options), m_report(report), m_nextChange(options.changesBySec.begin())
    {}

    Outcome Prepare();
    Outcome Play(const std::atomic<bool>& isInterrupted);
    Outcome Finish();

private:
    void ChooseFormats();
    Outcome AddEffect(EffectKind kind, const MediaType& input);
    Outcome MakeDueChanges();
    Outcome ProcessPeriod(std::span<const float> input, std::span<float> output);

    const Options& m_options;
    Report& m_report;
    // The map is sorted by time, so one iterator that moves forward is enough; changes before it
    // have been made.
    decltype(Options::changesBySec)::const_iterator m_nextChange;
    CWavReader m_reader;
    CWavWriter m_writer;
    UNCOMPRESSEDAUDIOFORMAT m_outputFormat{};
    std::size_t m_periodFrames = 0;

    // Each needs those before it for as long as it lives.
    CAudioSystem m_system;
    CCompanion m_companion;
    ComPtrT<CEndpoint> m_endpoint;
    // In processing order: the stream effect, if it runs, comes before the endpoint effect.
    std::list<CRunningEffect> m_effects;
};

// The reader comes first because the formats depend on its input, and the settings are in place
// before an effect is opened. The writer comes last, so that a failure in an earlier step leaves
// the output alone.
Outcome CRun::Prepare()
{
    RETURN_IF_PROBLEM(m_reader.Open(m_options.input));
    ChooseFormats();
    if (const HRESULT result = m_system.Start(); FAILED(result))
        return Failure("cannot load and register the component, ORVANEV2lfx.dll: error 0x%08lX", result);

    const Device& device = m_options.device;
    const EndpointDescription endpoint{device.flow, device.endpointKind};
    m_endpoint = Platform::MakeComObject<CEndpoint>(endpoint);

    // An empty `only` differs from any kind, so the stream effect runs unless the endpoint effect
    // alone is asked for. Without `only`, a render device gets both and a capture device just the
    // stream effect. With `Gfx`, the endpoint effect runs even for capture. At least one of the
    // two is therefore true.
    const bool runsLfx = m_options.only != EffectKind::Gfx;
    const bool runsGfx = m_options.only ? !runsLfx : device.flow == eRender;
    RETURN_IF_PROBLEM(
        m_companion.Open(runsLfx ? kHostApplication : kEndpointApplication, device.settingsKind, endpoint.hardwareId));
    if (m_options.profile)
        RETURN_IF_PROBLEM(m_companion.ImportProfile(*m_options.profile));
    RETURN_IF_PROBLEM(m_companion.Set(m_options.settings));

    if (runsLfx)
        RETURN_IF_PROBLEM(
            AddEffect(EffectKind::Lfx, MakeMediaType(m_reader.Format(), kHostApplication, m_options.application)));
    // After a stream effect, the endpoint effect takes what that one puts out; alone, it takes the
    // file's own format.
    if (runsGfx)
        RETURN_IF_PROBLEM(AddEffect(EffectKind::Gfx, MakeMediaType(runsLfx ? m_outputFormat : m_reader.Format())));
    return m_writer.Create(m_options.output, m_outputFormat);
}

Outcome CRun::Play(const std::atomic<bool>& isInterrupted)
{
    const std::size_t inputChannels = m_reader.Format().dwSamplesPerFrame;
    const std::size_t outputChannels = m_outputFormat.dwSamplesPerFrame;
    std::vector<float> input(m_periodFrames * inputChannels);
    std::vector<float> output(m_periodFrames * outputChannels);
    while (!isInterrupted) {
        std::size_t frames = 0;
        // Before the read, so that a change reaches the period about to be played. A change within
        // a period waits for the next one: at 48000 Hz and 480 frames, one at 0.015 s is frame 720
        // and is made before frame 960.
        RETURN_IF_PROBLEM(MakeDueChanges());
        RETURN_IF_PROBLEM(m_reader.Read(input, frames));
        if (frames == 0) {
            WarnOfUnheardChanges(m_options, m_report);
            return {};
        }
        // The last read may bring less than a period, so both spans are cut to the frames that
        // came.
        RETURN_IF_PROBLEM(ProcessPeriod(std::span(input).first(frames * inputChannels),
                                        std::span(output).first(frames * outputChannels)));
        m_report.frames += frames;
    }
    // An interruption counts as a problem, which keeps `Render` from going on to `Finish`.
    return Failure("interrupted");
}

Outcome CRun::Finish()
{
    // Asked after the last period, so the values reflect all changes that were made. The name goes
    // into the report first, and `Get` fills in the value beside it.
    for (const Query& query : m_options.queries)
        RETURN_IF_PROBLEM(m_companion.Get(query.id, m_report.values.emplace_back(query.name, Value()).second));

    // The output may replace the input, and Windows replaces no file that is open.
    m_reader.Close();
    return m_writer.Finish();
}

void CRun::ChooseFormats()
{
    const std::uint32_t rateHz = m_reader.RateHz();
    // Capture and a lone endpoint effect keep the file's format; other runs put out stereo. An
    // explicit mask overrides both.
    const bool keepsLayout = m_options.device.flow == eCapture || m_options.only == EffectKind::Gfx;
    m_outputFormat = keepsLayout && !m_options.outputMask
                         ? m_reader.Format()
                         : FloatFormat(rateHz, m_options.outputMask.value_or(Common::kLayoutStereo));
    // At rates below 100 Hz the division gives 0, and empty buffers would look like the end of the
    // input; hence at least one frame.
    m_periodFrames = m_options.periodFrames.value_or(std::max(rateHz / kPeriodsPerSec, 1U));
    m_report.rateHz = rateHz;
}

Outcome CRun::AddEffect(EffectKind kind, const MediaType& input)
{
    CRunningEffect& effect = m_effects.emplace_back();
    RETURN_IF_PROBLEM(effect.Open(m_system.Component(), kind, *m_endpoint, input, MakeMediaType(m_outputFormat),
                                  static_cast<std::uint32_t>(m_periodFrames)));
    // Asked right after `Open` and before another effect is opened, so that a new stream can be
    // matched to this effect. If it stays null, the effect is not followed and does not wait for
    // updates.
    CStreamKey* stream = nullptr;
    RETURN_IF_PROBLEM(m_companion.FindNewStream(stream));
    // On S/PDIF the audio passes untouched, and the stream never looks at its settings.
    if (stream && m_options.device.endpointKind != SPDIF)
        effect.Follow(*stream);
    return {};
}

Outcome CRun::MakeDueChanges()
{
    for (; m_nextChange != m_options.changesBySec.end(); ++m_nextChange) {
        const auto& [seconds, assignments] = *m_nextChange;
        // A change that falls exactly on the next frame to be played is due: 0.01 s at 48000 Hz is
        // frame 480 and is made once 480 frames are done.
        if (std::round(seconds * m_report.rateHz) > static_cast<double>(m_report.frames))
            break;
        // Repeated before each change, even when several fall due at once, so that one is taken up
        // before the next is set.
        for (CRunningEffect& effect : m_effects)
            RETURN_IF_PROBLEM(effect.Settle());
        RETURN_IF_PROBLEM(m_companion.Set(assignments));
    }
    return {};
}

Outcome CRun::ProcessPeriod(std::span<const float> input, std::span<float> output)
{
    CCallTimes::Duration time{};
    // The first effect reads the input and writes the output; a second one then works in place on
    // that output. Their times are summed, so the report gets one entry per period.
    for (CRunningEffect& effect : m_effects) {
        RETURN_IF_PROBLEM(effect.Process(input, output, time));
        input = output;
    }
    m_report.calls.Add(time);
    return m_writer.Write(output);
}

} // namespace

Outcome Render(const Options& options, const std::atomic<bool>& isInterrupted, Report& report)
{
    CRun run(options, report);
    RETURN_IF_PROBLEM(run.Prepare());
    RETURN_IF_PROBLEM(run.Play(isInterrupted));
    return run.Finish();
}

} // namespace OrvaneHost
