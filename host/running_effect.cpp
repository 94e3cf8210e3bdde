/*
 * Drives one effect faster than real time while keeping its setting updates on predictable
 * periods. `Open` readies the effect and `Follow` ties it to a stream; without a stream, `Settle`
 * and `Process` do no waiting. Every call to the effect goes through `Call`, which keeps
 * `m_callsToUpdate` in step with the effect's own cycle of updates. `Settle` and `AwaitUpdate`
 * make calls without frames until the stream's key shows progress, and the longest of these is
 * charged to the next period.
 */
#include "host/running_effect.h"

#include <thread>

namespace OrvaneHost {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCallsPerUpdate = 6;
constexpr std::chrono::microseconds kPollInterval{100};
// Real time, not audio time: it bounds one wait in `UpdateWhile`, so a stream that stops
// responding ends the run with a message.
constexpr std::chrono::seconds kLongestWait{30};

std::string InWords(const MediaType& type)
{
    const UNCOMPRESSEDAUDIOFORMAT format = Describe(type);
    return Formatted("%u channel%s (mask 0x%X) at %.0f Hz", format.dwSamplesPerFrame,
                     format.dwSamplesPerFrame == 1 ? "" : "s", format.dwChannelMask, format.fFramesPerSecond);
}

} // namespace

// Each step needs the one before it. `S_FALSE` is a success code, so `check` would let a declined
// format through; it is therefore told apart by hand, along with `APOERR_FORMAT_NOT_SUPPORTED`,
// and reported with both formats and any suggestion.
Outcome CRunningEffect::Open(const CComponent& component, EffectKind kind, CEndpoint& endpoint, const MediaType& input,
                             const MediaType& output, std::uint32_t periodFrames)
{
    const bool isLocal = kind == EffectKind::Lfx;
    m_name = isLocal ? "the stream effect" : "the endpoint effect";
    const auto check = [this](const char* verb, HRESULT result) {
        return FAILED(result) ? Failure("cannot %s %s: error 0x%08lX", verb, m_name, result) : Outcome();
    };
    RETURN_IF_PROBLEM(
        check("create", m_effect.Create(component, isLocal ? OrvaneAPO::kLfxClassId : OrvaneAPO::kGfxClassId)));
    RETURN_IF_PROBLEM(check("initialise", m_effect.Initialize(endpoint)));

    MediaType suggestion;
    HRESULT result = m_effect.Negotiate(input, output, suggestion);
    // A mere suggestion is not taken up: the effect is locked only if it accepts the formats
    // exactly as given.
    if (result == S_OK)
        result = m_effect.Lock(input, output, periodFrames);
    if (result != S_FALSE && result != APOERR_FORMAT_NOT_SUPPORTED)
        return check("lock", result);
    return Failure("%s declines the format %s for an output of %s; it suggests %s", m_name, InWords(input),
                   InWords(output), suggestion ? InWords(suggestion) : "none");
}

void CRunningEffect::Follow(CStreamKey& stream)
{
    // The count is of calls before the updating one: 5 puts the first update on the sixth call, 6
    // on the seventh.
    m_stream = &stream;
    // A capture stream spends its first call on loading its settings.
    m_callsToUpdate = stream.Kind() == OrvaneSettings::ClientKind::Capture ? kCallsPerUpdate : kCallsPerUpdate - 1;
}

Outcome CRunningEffect::Settle()
{
    if (!m_stream || m_stream->HasNews())
        return {};
    // Once in any case: a stream may still be at work on settings whose bits it has cleared.
    CallWithoutFrames(kCallsPerUpdate);
    // Rounds of six calls bring a count of 0 to 5 back to where it was, so settling does not shift
    // later updates.
    return UpdateWhile([this] { return m_stream->DueSettings().any(); });
}

Outcome CRunningEffect::Process(std::span<const float> input, std::span<float> output, CCallTimes::Duration& time)
{
    // Waits only if this very call is the updating one; news that comes earlier in the cycle can
    // wait until then.
    if (m_stream && m_callsToUpdate == 0 && m_stream->HasNews())
        RETURN_IF_PROBLEM(AwaitUpdate());
    // The update's work was done in an empty call, so its cost is added here. Only the longest
    // counts, as the others are mere waiting: empty calls of 3, 40 and 2 µs and a period of 100 µs
    // add 140 µs. The exchange resets it for the next period.
    time += Call(input, output) + std::exchange(m_longestEmptyCall, {});
    return {};
}

CCallTimes::Duration CRunningEffect::Call(std::span<const float> input, std::span<float> output)
{
    // Runs 5, 4, 3, 2, 1, 0 and then 5 again; 0 means that the next call updates.
    m_callsToUpdate = (m_callsToUpdate == 0 ? kCallsPerUpdate : m_callsToUpdate) - 1;
    const Clock::time_point start = Clock::now();
    m_effect.Process(input, output);
    return Clock::now() - start;
}

void CRunningEffect::CallWithoutFrames(int count)
{
    // Gives the empty span a real address instead of null.
    float anywhere = 0;
    const std::span<float> noFrames(&anywhere, 0);
    for (int call = 0; call < count; ++call)
        m_longestEmptyCall = std::max(m_longestEmptyCall, Call(noFrames, noFrames));
}

Outcome CRunningEffect::AwaitUpdate()
{
    // Announced first, so that the due settings read next include the news.
    if (Failed(m_stream->Announce()))
        return Failure("cannot tell %s of its changed settings", m_name);
    const OrvaneSettings::SettingSet due = m_stream->DueSettings();
    if (due.none())
        return {};
    // `Process` comes here with the count at 0, so this one call is the update; it leaves the
    // count at 5.
    CallWithoutFrames(1);
    // Any change in the due set shows that an update took place, even if some settings remain.
    RETURN_IF_PROBLEM(UpdateWhile([&] { return m_stream->DueSettings() == due; }));

    // Come full circle, so that later updates fall on the periods that they would at real speed. Not if there is more
    // to take up: this period would then carry two updates.
    if (m_stream->DueSettings().none())
        CallWithoutFrames(m_callsToUpdate);
    return {};
}

template <class Condition>
Outcome CRunningEffect::UpdateWhile(Condition condition)
{
    const Clock::time_point deadline = Clock::now() + kLongestWait;
    // The condition is tested before the deadline, so an update that came late still counts. Each
    // round is a whole cycle and so contains an update; the sleep gives the stream's thread time
    // to run.
    while (condition()) {
        if (Clock::now() > deadline)
            return Failure("%s does not take up its changed settings", m_name);
        std::this_thread::sleep_for(kPollInterval);
        CallWithoutFrames(kCallsPerUpdate);
    }
    return {};
}

} // namespace OrvaneHost
