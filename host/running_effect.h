// One effect on a stream that runs far faster than real time.
//
// A stream hears of a change through a thread of its own, and takes it up in its next update, at every sixth call.
// At real speed that thread has milliseconds to spare; here it would lose the race by any amount of audio. So when an
// update is due and there is news, audio time stands still: the effect gets calls without frames until the stream's
// key shows that the update has been made. However the threads are scheduled, the output is the same.
#pragma once

#include "host/call_times.h"
#include "host/companion/stream_key.h"
#include "host/engine/effect.h"
#include "host/options.h"

namespace OrvaneHost {

class CRunningEffect {
public:
    /// Creates the effect, negotiates its formats and locks it.
    Outcome Open(const CComponent& component, EffectKind kind, CEndpoint& endpoint, const MediaType& input,
                 const MediaType& output, std::uint32_t periodFrames);

    /// Names the stream whose changes are to be waited for, before the first period.
    void Follow(CStreamKey& stream);

    /// To be called before settings are changed. An update that had earlier settings to take up would not show whether
    /// it had heard of the new ones, so the stream is given the calls to finish with those now.
    Outcome Settle();

    /// One period. Adds to `time` what it would have taken at real speed.
    Outcome Process(std::span<const float> input, std::span<float> output, CCallTimes::Duration& time);

private:
    CCallTimes::Duration Call(std::span<const float> input, std::span<float> output);
    void CallWithoutFrames(int count);
    Outcome AwaitUpdate();

    template <class Condition>
    Outcome UpdateWhile(Condition condition);

    CEffect m_effect;
    const char* m_name = nullptr;
    CStreamKey* m_stream = nullptr;
    int m_callsToUpdate = 0;                   ///< how many come before the one with the next update
    CCallTimes::Duration m_longestEmptyCall{}; ///< since the last period
};

} // namespace OrvaneHost
