// A new room or base is made ready beside what plays, in steps spread over the audio, and it plays what was chosen.
#include "engine/engine.h"
#include "tests/clients/test_stream.h"
#include "tests/support/heap_probe.h"

#include <algorithm>

namespace Testing {
namespace {

using enum EClientType;
using OrvaneXPE2::CUnitFilter;

constexpr std::u16string_view kLeftRoom = u"reverb_downmix_stage/rev_fir/reverb_left/reverbL";
constexpr std::u16string_view kRightRoom = u"reverb_downmix_stage/rev_fir/reverb_right/reverbR";
constexpr std::u16string_view kBase = u"fft_rev_spat_rev_stage/spat_dyn3D_section/Unit/Filter";

const Settings kReverb{{kOvSet_ReverbState, 1}};
const Settings kSurround{{kOvSet_HpVirtualSurroundState, 1}};
constexpr std::int32_t kRooms = 6;
constexpr std::int32_t kBases = 3;

Settings Room(std::int32_t room)
{
    return {{kOvSet_ReverbFilterId, room}};
}

Settings Base(std::int32_t base)
{
    return {{kOvSet_Device3DDatabaseId, base}};
}

const CUnitFilter& Filter(CTestStream& stream, std::u16string_view path)
{
    const auto* filter = stream.Client().Engine().FindByPath<CUnitFilter>(path);
    if (!filter)
        throw std::logic_error("no such filter");
    return *filter;
}

std::span<const float> Spectra(CTestStream& stream, std::u16string_view path)
{
    const OrvaneXPE2::FormattedFilter* formatted = Filter(stream, path).Streaming();
    return formatted ? std::span<const float>(formatted->spectra) : std::span<const float>();
}

Signal Copied(std::span<const float> spectra)
{
    return {spectra.begin(), spectra.end()};
}

/// Calls of `periodMs` each, as the audio engine makes them, on quiet noise.
void Play(CTestStream& stream, std::size_t calls, std::size_t periodMs = 10)
{
    const std::size_t frames = stream.Spec().rate * periodMs / 1000;
    Signal output(frames * stream.Outputs());
    const Signal input = Noise(frames * stream.Inputs(), 7, 0.01f);
    for (std::size_t call = 0; call < calls; ++call)
        EXPECT_OK(stream.Client().Process(output.data(), input.data(), frames));
}

/// Writes settings as the companion does, and plays until they are read and what they need has taken over.
void ChangeWhilePlaying(CTestStream& stream, const Settings& settings)
{
    stream.Write(settings);
    for (std::size_t call = 0;
         call < 100 && (stream.IsModified(settings[0].id) || stream.Client().Engine().IsFormatting()); ++call)
        Play(stream, 1);
    EXPECT_FALSE(stream.Client().Engine().IsFormatting());
}

void ChangeBase(CTestStream& stream, std::int32_t base)
{
    stream.WriteToDevice(Base(base));
    ChangeWhilePlaying(stream, Base(base)); // the stream's copy announces the device's
}

/// The output of `calls` calls of 10 ms on the same noise for every stream, and for each call whether a change
/// waited in it.
struct Played {
    Signal output;
    std::vector<bool> waited;
};

Played Record(CTestStream& stream, std::size_t calls)
{
    const std::size_t frames = stream.Spec().rate / 100;
    Played played{Signal(calls * frames * stream.Outputs()), {}};
    for (std::size_t call = 0; call < calls; ++call) {
        const Signal input = Noise(frames * stream.Inputs(), static_cast<std::uint32_t>(call), 0.1f);
        EXPECT_OK(stream.Client().Process(&played.output[call * frames * stream.Outputs()], input.data(), frames));
        played.waited.push_back(stream.Client().Engine().IsWaiting());
    }
    return played;
}

/// A setting that the device's store holds is announced by the stream's copy.
void Write(CTestStream& stream, const Settings& settings)
{
    stream.WriteToDevice(settings);
    stream.Write(settings);
}

class Formatting : public CClientFixture {};

TEST_F(Formatting, InStepsIsWhatFormattingAtOnceGivesForEveryRoomAndBaseAtEveryRate)
{
    // Odd shares of work a call come at 22050 and 23000 Hz; the rest cover the block sizes and resampling.
    const CScribbledHeap scribbled;
    for (const std::uint32_t rate : {8000U, 11025U, 16000U, 22050U, 23000U, 44100U, 48000U, 96000U, 192000U, 384000U}) {
        SCOPED_TRACE(rate);
        const StreamSpec spec{.rate = rate};
        CTestStream stepped(spec, kReverb + kSurround + Room(kRooms - 1) + Base(kBases - 1));
        Play(stepped, 2);
        for (std::int32_t room = 0; room < kRooms; ++room) {
            SCOPED_TRACE(room);
            ChangeWhilePlaying(stepped, Room(room));
            CTestStream atOnce(spec, kReverb + Room(room));
            for (const std::u16string_view side : {kLeftRoom, kRightRoom}) {
                ASSERT_FALSE(Spectra(atOnce, side).empty());
                EXPECT_LT(ErrorDb(Spectra(stepped, side), Spectra(atOnce, side)), -120);
            }
        }
        for (std::int32_t base = 0; base < kBases; ++base) {
            SCOPED_TRACE(base);
            ChangeBase(stepped, base);
            CTestStream atOnce(spec, kSurround + Base(base));
            ASSERT_FALSE(Spectra(atOnce, kBase).empty());
            EXPECT_LT(ErrorDb(Spectra(stepped, kBase), Spectra(atOnce, kBase)), -120);
        }
    }
}

/// The switch that takes a unit out and back, its choice before, and what is chosen while it is out or with its return.
struct Return {
    const char* name;
    StreamSpec spec;
    Settings on, off, before, chosen;
    bool onlyRoutes; ///< the switch changes nothing but what runs; that of surround bypasses a low pass too
};

// Virtual surround of a stereo source waits for widening.
const Return kReturns[] = {
    {"room", {}, kReverb, {{kOvSet_ReverbState, 0}}, Room(2), Room(5), true},
    {"base", {.input = k71}, kSurround, {{kOvSet_HpVirtualSurroundState, 0}}, Base(0), Base(2), false},
};

constexpr std::size_t kSecond = 100; // calls

TEST_F(Formatting, AUnitThatReturnsPlaysWhatWasChosenWhileItWasOut)
{
    for (const Return& each : kReturns) {
        SCOPED_TRACE(each.name);
        CTestStream changed(each.spec, each.on + each.before);
        CTestStream opened(each.spec, each.on + each.before);
        Write(opened, each.chosen);
        opened.Drain();
        for (CTestStream* stream : {&changed, &opened}) {
            Record(*stream, kSecond);
            stream->Write(each.off);
            Record(*stream, kSecond);
        }
        Write(changed, each.chosen);
        Record(changed, kSecond);
        Record(opened, kSecond);

        changed.Write(each.on);
        opened.Write(each.on);
        const Played returned = Record(changed, kSecond);
        EXPECT_LT(ErrorDb(returned.output, Record(opened, kSecond).output), -100);
        EXPECT_EQ(std::ranges::count(returned.waited, true), 0);
    }
}

TEST_F(Formatting, AUnitWhoseResponseIsNotReadyReturnsWithTheRoutingOfItsChangeOnceItIs)
{
    for (const Return& each : kReturns) {
        SCOPED_TRACE(each.name);
        // One that had the previous response ready, one that never had any, and one that stays out. The device's
        // store is theirs in common, so nothing is chosen before the return.
        CTestStream changed(each.spec, each.on + each.before);
        CTestStream opened(each.spec, each.off + each.before);
        CTestStream stayedOut(each.spec, each.on + each.before);
        for (CTestStream* stream : {&changed, &opened, &stayedOut}) {
            Record(*stream, kSecond);
            if (stream != &opened)
                stream->Write(each.off);
            Record(*stream, kSecond);
        }

        for (CTestStream* stream : {&changed, &opened}) {
            Write(*stream, each.chosen);
            stream->Write(each.on);
        }
        const Played returned = Record(changed, kSecond);
        EXPECT_LT(ErrorDb(returned.output, Record(opened, kSecond).output), -100);

        // Until it has taken over, what played before runs on.
        const auto first = static_cast<std::size_t>(std::ranges::find(returned.waited, true) - returned.waited.begin());
        const auto waited = static_cast<std::size_t>(std::ranges::count(returned.waited, true));
        EXPECT_GT(waited, 0U);
        const std::size_t before = (first + waited) * (changed.Spec().rate / 100) * changed.Outputs();
        const Signal out = Record(stayedOut, kSecond).output;
        if (each.onlyRoutes) {
            EXPECT_LT(ErrorDb(std::span(returned.output).first(before), std::span(out).first(before)), -100);
        }
    }
}

/// A change of a running stream, and the filter to which it gives a new response.
struct Change {
    const char* name;
    StreamSpec spec;
    Settings opened, changed;
    std::u16string_view filter;
    std::uint32_t relockedRate = 0; ///< if any, the stream is set up anew at it with its reverberation off
    Settings beforehand = {};       ///< what changes once it has played for a while, before the change
};

const Change kChanges[] = {
    {"room 2 to 5", {}, kReverb + Room(2), Room(5), kLeftRoom},
    {"room 5 to 2", {}, kReverb + Room(5), Room(2), kLeftRoom},
    {"device base", {.input = k71}, kSurround + Base(0), Base(2), kBase},
    {"reverberation in room 4", {}, Settings{{kOvSet_ReverbState, 0}} + Room(0), kReverb + Room(4), kLeftRoom},
    {"surround", {}, {{kOvSet_HpVirtualSurroundState, 0}}, kSurround, kBase},
    {"room while out of use", {}, kReverb + kSurround + Room(2), Room(5), kLeftRoom, 0, {{kOvSet_ReverbState, 0}}},
    {"reverberation back at another rate", {}, kReverb + Room(4), kReverb, kLeftRoom, 96000},
};

/// Plays the stream as it was opened, then what the change asks beforehand, and sets it up anew if it asks.
void Begin(CTestStream& stream, const Change& change, std::size_t periodMs = 10)
{
    Play(stream, 20, periodMs);
    if (!change.beforehand.empty()) {
        stream.Change(change.beforehand);
        Play(stream, 20, periodMs);
    }
    if (change.relockedRate == 0)
        return;
    stream.Change({{kOvSet_ReverbState, 0}});
    Play(stream, 20, periodMs);
    StreamSpec spec = stream.Spec();
    spec.rate = change.relockedRate;
    stream.Lock(spec);
    Play(stream, 20, periodMs);
}

constexpr std::size_t kCallsPerRead = 6;

TEST_F(Formatting, WhileAChangeLandsOnlyTheCallsThatReadSettingsTouchTheHeap)
{
    for (const Change& each : kChanges) {
        SCOPED_TRACE(each.name);
        CTestStream stream(each.spec, each.opened);
        Begin(stream, each);
        const Signal before = Copied(Spectra(stream, each.filter));

        const std::size_t frames = stream.Spec().rate / 100;
        Signal output(frames * stream.Outputs());
        const Signal input = Noise(frames * stream.Inputs(), 7, 0.01f);
        Write(stream, each.changed);
        std::optional<std::size_t> reading;
        std::vector<std::size_t> touched;
        bool wasFormatting = false;
        for (std::size_t call = 0; call < 10 * kCallsPerRead; ++call) {
            std::size_t heapCalls = 0;
            Result result{};
            {
                const CHeapProbe heap;
                result = stream.Client().Process(output.data(), input.data(), frames);
                heapCalls = heap.Calls();
            }
            EXPECT_OK(result);
            if (heapCalls > 0)
                touched.push_back(call);
            if (!reading && !stream.IsModified(each.changed[0].id))
                reading = call;
            wasFormatting = wasFormatting || stream.Client().Engine().IsFormatting();
        }

        // It landed, formatted in steps beside what played.
        ASSERT_TRUE(reading);
        EXPECT_TRUE(wasFormatting);
        EXPECT_FALSE(stream.Client().Engine().IsFormatting());
        EXPECT_NE(Copied(Spectra(stream, each.filter)), before);
        EXPECT_NE(Filter(stream, each.filter).Streaming(), nullptr);
        // The call that read it made room for it; no call in between reads settings.
        EXPECT_TRUE(std::ranges::find(touched, *reading) != touched.end());
        for (const std::size_t call : touched)
            EXPECT_EQ(call % kCallsPerRead, *reading % kCallsPerRead) << "call " << call << " of " << *reading;
    }
}

TEST_F(Formatting, WhatAChangeReplacesOrAUnitOutOfUseNoLongerNeedsIsGivenBack)
{
    const struct {
        const char* name;
        StreamSpec spec;
        Settings opened, switched, there, back;
        bool onDevice = false;
        bool mayHoldLess = false; ///< as the responses that its units were set up with are let go once replaced
    } cases[] = {
        {"room, heard", {}, kReverb + Room(2), {}, Room(5), Room(2)},
        {"room, out of use", {}, kReverb + Room(2), {{kOvSet_ReverbState, 0}}, Room(5), Room(2)},
        {"device base", {.input = k71}, kSurround + Base(0), {}, Base(2), Base(0), true},
        // A plain stereo stream, which sets no memory aside, keeps none for a unit out of use.
        {"reverberation, plain stream", {}, Room(0), {}, kReverb, {{kOvSet_ReverbState, 0}}, false, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        CTestStream stream(each.spec, each.opened);
        Play(stream, 20);
        if (!each.switched.empty())
            ChangeWhilePlaying(stream, each.switched);
        Play(stream, 3 * kCallsPerRead);
        const std::size_t atRest = OwnLiveHeapBlocks();
        for (const Settings* change : {&each.there, &each.back}) {
            if (each.onDevice)
                stream.WriteToDevice(*change);
            ChangeWhilePlaying(stream, *change);
            Play(stream, 3 * kCallsPerRead);
        }
        if (each.mayHoldLess) {
            EXPECT_LE(OwnLiveHeapBlocks(), atRest);
        } else {
            EXPECT_EQ(OwnLiveHeapBlocks(), atRest);
        }
    }
}

TEST_F(Formatting, AUnitThatNeverPlayedMakesNothingReadyWhileOutOfUse)
{
    // Surround has been off from the start: the base that the stream was set up with has no sound that a return would
    // have to match, so the first long room does not make the base ready beside it. Surround, once on, waits for it.
    CTestStream stream({}, Room(0));
    Play(stream, 20);
    const Signal before = Copied(Spectra(stream, kBase));
    ChangeWhilePlaying(stream, kReverb + Room(4));
    Play(stream, 3 * kCallsPerRead);
    EXPECT_EQ(Copied(Spectra(stream, kBase)), before);
    ChangeWhilePlaying(stream, kSurround);
    EXPECT_NE(Copied(Spectra(stream, kBase)), before);
}

TEST_F(Formatting, AUnitOutOfUseMakesANewResponseReadyInPlaceOfItsOldOneNotBesideIt)
{
    // Room 3 has played and the reverberation is off. Room 5, chosen meanwhile, takes no more memory than its own
    // spectra and what unpacks them: room 3's, half as long, are given back before they are made.
    CTestStream stream({}, kReverb + Room(3));
    Play(stream, 20);
    ChangeWhilePlaying(stream, {{kOvSet_ReverbState, 0}});
    Play(stream, 3 * kCallsPerRead);
    const std::size_t atRest = LiveHeapBytes();
    const CHeapHighWater most;
    ChangeWhilePlaying(stream, Room(5));
    const std::size_t spectra = Spectra(stream, kLeftRoom).size_bytes() + Spectra(stream, kRightRoom).size_bytes();
    EXPECT_LT(most.Bytes() - atRest, spectra);

    // It returns with room 5, as a stream opened in it does.
    ChangeWhilePlaying(stream, kReverb);
    CTestStream opened({}, kReverb + Room(5));
    for (const std::u16string_view side : {kLeftRoom, kRightRoom})
        EXPECT_EQ(Copied(Spectra(stream, side)), Copied(Spectra(opened, side)));
}

/// The audio that a change takes to land: from the start of the call that reads it to that in which it takes over, in
/// calls of `periodMs`. With `emptyCalls`, a call without frames comes before each.
std::size_t LandingFrames(const Change& change, std::size_t periodMs, bool emptyCalls)
{
    CTestStream stream(change.spec, change.opened);
    Begin(stream, change, periodMs);
    const Signal before = Copied(Spectra(stream, change.filter));

    const std::size_t frames = stream.Spec().rate * periodMs / 1000;
    Signal output(frames * stream.Outputs());
    const Signal input = Noise(frames * stream.Inputs(), 7, 0.01f);
    Write(stream, change.changed);
    std::size_t played = 0;
    std::optional<std::size_t> read;
    for (std::size_t call = 0; call < 200; ++call) {
        const std::size_t length = emptyCalls && call % 2 == 0 ? 0 : frames;
        EXPECT_OK(stream.Client().Process(output.data(), input.data(), length));
        if (!read && !stream.IsModified(change.changed[0].id))
            read = played;
        played += length;
        if (read && !stream.Client().Engine().IsFormatting()) {
            EXPECT_NE(Copied(Spectra(stream, change.filter)), before);
            return played - length - *read;
        }
    }
    ADD_FAILURE() << "it never landed";
    return 0;
}

TEST_F(Formatting, AChangeLandsWithinATenthOfASecondOfAudioSpreadOverTheCallsThatHaveFrames)
{
    for (const Change& each : kChanges) {
        for (const std::size_t periodMs : {5, 10, 20}) {
            SCOPED_TRACE(testing::Message() << each.name << ", " << periodMs << " ms");
            const std::size_t landing = LandingFrames(each, periodMs, false);
            EXPECT_GT(landing, 0U);
            EXPECT_LE(landing, (each.relockedRate != 0 ? each.relockedRate : each.spec.rate) / 10);
            EXPECT_EQ(LandingFrames(each, periodMs, true), landing);
        }
    }
}

} // namespace
} // namespace Testing
