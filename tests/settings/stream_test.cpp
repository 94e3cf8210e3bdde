/*
 * Follows a stream from its creation to its end, as the registry and a second object opened on the
 * same key see it. Create picks a free number, registers the application and copies settings into
 * the stream's key; after that the stream learns from a background thread what the companion has
 * written there. Most tests begin with Settle, so that nothing is marked and both objects are
 * attached, and then poll with Eventually, because changes arrive late. The others cover events,
 * visibility, simultaneous creation and failures halfway through.
 */
#include "settings/stream_settings.h"

#include "tests/settings/tree_fixture.h"
#include "tests/support/heap_probe.h"

#include <limits>

namespace OrvaneSettings {
namespace {

using namespace Testing;
using namespace std::chrono_literals;

constexpr std::u16string_view kPlayerPath = u"C:\\Program Files\\Player\\player.exe";

// Polls, because a stream learns of registry changes on another thread. The condition may run many
// times, so what it calls must bear repeating; it gives up with false after 20 seconds.
template <class Condition>
bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class Stream : public CTreeFixture {
protected:
    Result Create() { return m_stream.Create(7, ClientKind::Render, kPlayerPath); }

    SettingId NextModified()
    {
        SettingId id{};
        EXPECT_OK(m_stream.GetNextModified(ClientKind::Render, SettingClass::Control, id));
        return id;
    }

    /// Leaves a created stream with nothing modified, and the companion attached to it.
    void Settle()
    {
        ASSERT_OK(Create());
        // A new stream starts with settings already marked, and tests that expect kNoSetting need
        // them gone first.
        for (SettingId id = NextModified(); id != kNoSetting; id = NextModified())
            ASSERT_OK(m_stream.IgnoreModification(id));
        ASSERT_OK(m_companion.Open(7));
    }

    // The key's existence is the subscription; an announcement adds a subkey below it, which
    // Occurrences collects.
    static void Subscribe(const std::string& event) { CRawKey::Create("NotificationClients\\companion\\" + event); }

    static std::vector<CRawKey> Occurrences(const std::string& event)
    {
        const std::string path = "NotificationClients\\companion\\" + event + "\\";
        std::vector<CRawKey> keys;
        for (const std::string& name : CRawKey(path).SubKeys())
            keys.emplace_back(path + name);
        return keys;
    }

    COrvaneSettingsStreamRegistry m_stream;
    COrvaneSettingsStreamRegistry m_companion;
};

TEST_F(Stream, RegistersItsApplicationOnceAndCopiesEachStoresOwnSettings)
{
    CRawKey("GlobalControl\\Store").SetDword("kOvSet_VUMeterState", 1);
    CRawKey("GlobalControl\\Store").SetDword("kOvSet_ReverbState", 1);
    CRawKey(kDefaultProfile + "\\Store").SetFloat("kOvSet_EQ1kHzGainDB", 3.0f);
    // A string where a float is expected: the load logs it and goes on, so Create still succeeds.
    CRawKey(kDefaultProfile + "\\Store").SetText("kOvSet_CompressorLevel", "damaged");
    ASSERT_OK(Create());
    EXPECT_TRUE(m_log.Contains("LoadParametersFromKey: Error on ReadSetting setting: 19 error: 6"));

    GUID id{};
    EXPECT_OK(m_stream.GetApplicationGUID(id));
    const CRawKey application("Applications\\player.exe");
    EXPECT_EQ(application.Text("AppId"), ToText(id));
    EXPECT_EQ(application.Text("Name"), "player.exe");
    EXPECT_EQ(application.Text("ExeFullPath"), Common::WideToUtf8(kPlayerPath));
    EXPECT_EQ(application.Text("ProfileId"), kNullGuidText);

    const CRawKey key("Streams\\7");
    EXPECT_EQ(key.Binary("kOvSet_StreamApplicationName"), WideBytes("player.exe"));
    EXPECT_EQ(key.Dword("kOvSet_VUMeterState"), 1u);
    EXPECT_EQ(key.Dword("kOvSet_EQ1kHzGainDB"), 0x40400000u);
    EXPECT_EQ(key.Dword("kOvSet_ReverbState"), 0u) << "a profile setting, whatever the global store holds";
    EXPECT_EQ(key.Dword("kOvSet_BassBoostGainFactor"), std::nullopt) << "a device setting";
    // 0x14 has bits 2 and 4 set, which in byte 1 are settings 8 + 2 = 10 and 8 + 4 = 12.
    EXPECT_EQ(key.Binary("ModifiedRender").value().at(1), 0x14)
        << "of settings 8 to 15, the two global ones for render";
    EXPECT_EQ(NextModified(), kOvSet_RenderBatchWriteState);
    // The failed call must leave id alone, as it still stands for the application's GUID in the
    // checks further down.
    EXPECT_EQ(m_stream.GetDeviceGUID(id), Result::NotFound);
    EXPECT_OK(m_stream.SetDeviceId(id));
    EXPECT_EQ(key.Text("DeviceId"), ToText(id));

    CRawKey("Applications\\player.exe\\Store").SetDword("kOvSet_RenderMute", 1);
    COrvaneSettingsStreamRegistry second;
    // Another folder and slash but the same file name, so the same application: it keeps its
    // AppId, and its store supplies kOvSet_RenderMute. Number 7 is taken, so the stream becomes 8.
    ASSERT_OK(second.Create(7, ClientKind::Capture, u"D:/elsewhere/player.exe"));
    EXPECT_EQ(second.Number(), 8);
    EXPECT_EQ(application.Text("AppId"), ToText(id));
    EXPECT_TRUE(Read<bool>(second, kOvSet_RenderMute));
    EXPECT_EQ(CRawKey("Streams\\8").Dword("kOvSet_StreamOrvaneSettingsDevice"), 2u);
}

TEST_F(Stream, NumbersWrapAround)
{
    constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
    CRawKey::Create("Streams\\2147483647");
    ASSERT_OK(m_stream.Create(kLast, ClientKind::Render, u"System"));
    EXPECT_TRUE(CRawKey::Exists("Streams\\-2147483648"));
    EXPECT_TRUE(CRawKey::Exists("Applications\\System\\Store"));
}

TEST_F(Stream, NoApplicationNameLeadsOutOfItsKey)
{
    using namespace std::string_literals;
    // The suffix s keeps embedded nulls, at which a plain literal would end. A name is what
    // follows the last separator or colon, cut at the first null: the last path gives a.exe and
    // not b, since the cut comes first. An empty name, or one of 256 characters, becomes Default,
    // while 255 still pass.
    const std::u16string longest(255, u'x');
    for (const std::u16string& path :
         {u""s, u"C:\\folder\\"s, u"C:"s, u"\0a.exe"s, longest + u"x", longest, u"C:a.exe\0\\b"s})
        EXPECT_OK(m_stream.Create(7, ClientKind::Render, path));
    EXPECT_EQ(CRawKey("Applications").SubKeys(), (Names{"a.exe", "Default", std::string(255, 'x')}));
    EXPECT_EQ(CRawKey("Applications").ValueCount(), 0u);

    const CRawKey key("Streams\\7");
    key.SetBinary("kOvSet_StreamApplicationName", WideBytes("a.exe\\Store"));
    // 11 characters and the terminator: the count is right, so the backslash has to be the reason
    // for the refusal.
    key.SetDword("kOvSet_StreamApplicationNameCount", 12);
    EXPECT_EQ(m_companion.Open(7), Result::InvalidParameter);
}

TEST_F(Stream, SeesEveryWriteOfACompanionOnceAndOnlyOnce)
{
    Settle();
    // Each write follows hard on the last, to land between a notification and its re-arming; the meter's keep the
    // thread reading while the stream clears bits.
    for (int round = 0; round < 400; ++round) {
        const SettingId id = round % 2 ? kOvSet_EQ1kHzGainDB : kOvSet_CorrectionParametricEqFilter3Q;
        const auto value = static_cast<float>(round);
        ASSERT_OK(m_companion.WriteSetting(id, value));
        ASSERT_TRUE(Eventually([&] { return NextModified() == id; })) << round;
        ASSERT_OK(m_stream.WriteSetting(kOvSet_VUMeterEnergyFL, value));
        ASSERT_EQ(Read<float>(m_stream, id), value);
        // The read has cleared the bit, and no late notification may bring it back.
        ASSERT_EQ(NextModified(), kNoSetting) << round;
    }
}

TEST_F(Stream, EndsWithTheLastValueOfACompanionOnAnotherThread)
{
    Settle();
    for (std::int32_t last = 3; last <= 600; last += 3) {
        // Three writes per round, 1 to 3, then 4 to 6, so no value recurs. A read clears the bit,
        // so one that catches an earlier value must be followed by another notification; if
        // clearing swallowed the last write, the wait would time out. The thread is joined at the
        // end of each round.
        const std::jthread slider([&] {
            for (std::int32_t value = last - 2; value <= last; ++value)
                EXPECT_OK(m_companion.WriteSetting(kOvSet_ReverbFilterId, value));
        });
        ASSERT_TRUE(Eventually([&] {
            return NextModified() == kOvSet_ReverbFilterId &&
                   Read<std::int32_t>(m_stream, kOvSet_ReverbFilterId) == last;
        })) << last;
    }
}

TEST_F(Stream, TheAudioThreadsCallsLeaveTheHeapAlone)
{
    Settle();
    const auto play = [this](float level) {
        EXPECT_OK(m_stream.UpdateVisibility());
        EXPECT_OK(m_stream.WriteSetting(kOvSet_VUMeterEnergyFL, level));
        EXPECT_OK(m_stream.WriteSetting(kOvSet_SonicMapperBloc1Bars, std::array<FloatPair, 24>{{{level, level}}}));
        EXPECT_OK(m_stream.WriteSetting(kOvSet_EQ1kHzGainDB, level));
        EXPECT_EQ(NextModified(), kOvSet_EQ1kHzGainDB);
        EXPECT_EQ(Read<float>(m_stream, kOvSet_EQ1kHzGainDB), level);
        EXPECT_EQ(Read<float>(m_stream, kOvSet_BassBoostGainFactor), 1.0f);
    };
    play(0); // makes the registry's values

    const CHeapProbe probe;
    for (int call = 1; call < 20; ++call)
        play(static_cast<float>(call));
    EXPECT_EQ(probe.Calls(), 0u);
}

TEST_F(Stream, AnnouncesItsBeginningAndEndToSubscribers)
{
    Subscribe("StreamAdded");
    Subscribe("StreamRemoved");
    CRawKey::Create("NotificationClients\\another\\ProfileAdded");
    Settle();
    // Closing and reopening the companion announces nothing; only the end of the created stream
    // does.
    EXPECT_OK(m_companion.Close());
    EXPECT_OK(m_companion.Open(7));
    EXPECT_TRUE(Occurrences("StreamRemoved").empty());

    bool present = false;
    EXPECT_OK(m_companion.IsPresent(present));
    EXPECT_TRUE(present);
    EXPECT_OK(m_stream.Destroy());
    // The second call must succeed without a second announcement, as the count of one below shows.
    EXPECT_OK(m_stream.Destroy());
    EXPECT_OK(m_companion.IsPresent(present));
    EXPECT_FALSE(present);

    for (const std::string event : {"StreamAdded", "StreamRemoved"}) {
        const std::vector<CRawKey> keys = Occurrences(event);
        ASSERT_EQ(keys.size(), 1u) << event;
        EXPECT_EQ(keys[0].Text("AppId"), CRawKey("Applications\\player.exe").Text("AppId"));
        EXPECT_EQ(keys[0].Dword("StreamId"), 7u);
        EXPECT_EQ(keys[0].ValueCount(), 2u);
    }
    EXPECT_EQ(CRawKey("NotificationClients\\another").SubKeys(), Names{"ProfileAdded"});
    EXPECT_TRUE(CRawKey("NotificationClients\\another\\ProfileAdded").SubKeys().empty());
}

TEST_F(Stream, SettingEventsCarryOnlyTheirOwnValues)
{
    Subscribe("GlobalSettingChanged");
    Subscribe("DeviceSettingChanged");
    CNotificationDispatcherRegistry dispatcher;
    ASSERT_OK(dispatcher.Open());
    dispatcher.GlobalSettingChanged(kOvSet_VUMeterState);
    dispatcher.DeviceSettingChanged(GUID{}, kOvSet_CorrectionState);

    EXPECT_EQ(Occurrences("GlobalSettingChanged").at(0).Dword("Setting"), 220u);
    EXPECT_EQ(Occurrences("GlobalSettingChanged").at(0).ValueCount(), 1u);
    EXPECT_EQ(Occurrences("DeviceSettingChanged").at(0).Dword("Setting"), 411u);
    EXPECT_EQ(Occurrences("DeviceSettingChanged").at(0).Text("ID"), kNullGuidText);
}

TEST_F(Stream, BecomesVisibleAfterThreeSecondsWithoutAPause)
{
    Subscribe("ApplicationAdded");
    // Each play is a run of calls 100 ms apart after a gap of 101 ms. Two runs of exactly 3000 ms
    // are not enough, alone or added up, because the longer gap starts the count anew; the run of
    // 3500 ms passes the limit. The clock starts 4096 ms short of its wrap and a run takes 3101,
    // so the second run crosses it.
    std::uint32_t nowMs = 0xFFFFF000; // wraps during the second run
    const auto play = [&](COrvaneSettingsStreamRegistry& stream, std::uint32_t durationMs) {
        nowMs += 1; // a pause of 101 ms since the last call
        for (std::uint32_t playedMs = 0; playedMs <= durationMs; playedMs += 100)
            EXPECT_OK(stream.UpdateVisibility(nowMs += 100));
    };
    ASSERT_OK(Create());
    const CRawKey application("Applications\\player.exe");
    play(m_stream, 3000);
    play(m_stream, 3000);
    EXPECT_EQ(application.Dword("Visibility"), std::nullopt);
    play(m_stream, 3500);
    EXPECT_EQ(application.Dword("Visibility"), 1u);

    // The application is visible already, so its second stream must not announce it again.
    COrvaneSettingsStreamRegistry second;
    ASSERT_OK(second.Create(7, ClientKind::Render, kPlayerPath));
    play(second, 3500);
    ASSERT_EQ(Occurrences("ApplicationAdded").size(), 1u);
    EXPECT_EQ(Occurrences("ApplicationAdded")[0].Text("ID"), application.Text("AppId"));
}

TEST_F(Stream, AFailedCreateLeavesNothingBehind)
{
    Subscribe("StreamRemoved");
    // Without the default profile Create fails, and neither a stream key nor one for the
    // application may remain.
    CRawKey::Delete(kDefaultProfile);
    EXPECT_EQ(Create(), Result::NotFound);
    EXPECT_TRUE(CRawKey("Streams").SubKeys().empty());
    EXPECT_EQ(CRawKey("Applications").SubKeys(), Names{"Default"});
    EXPECT_TRUE(m_log.Reported(m_stream.WriteSetting(kOvSet_EQState, true), Result::CannotWrite,
                               "OrvaneSettings::COrvaneSettingsStreamRegistry::WriteSetting"));

    // The failed stream has no claim to number 7, so its Destroy must neither delete this key nor
    // announce a removal.
    CRawKey::Create("Streams\\7"); // now another stream's
    EXPECT_OK(m_stream.Destroy());
    EXPECT_TRUE(CRawKey::Exists("Streams\\7"));
    EXPECT_TRUE(Occurrences("StreamRemoved").empty());
}

TEST_F(Stream, ClearsTheBitsThatItNeverTakesAndTakesNothingForThem)
{
    Settle();
    // Bits that no render stream takes: a setting absent from this build, a capture control, a reported value, an
    // overlay setting, a communication control and a communication report; beside two that it does take.
    constexpr int kExtended = 320;
    const CRawKey key("Streams\\7");
    key.SetBinary("ModifiedRenderExtended",
                  Bits(64, {kOvSet_CommunicationCompressorState - kExtended,
                            kOvSet_CommunicationNoiseLevelFL - kExtended, kOvSet_AmbientExtractSmoothSec - kExtended}));
    // Last, so that a stream which has seen this value has seen the other one too.
    key.SetBinary("ModifiedRender", Bits(40, {kOvSet_BassBoostType, kOvSet_CaptureMute, kOvSet_EQState,
                                              kOvSet_VUMeterEnergyFL, kOvSet_SonicMapperOpacity}));

    ASSERT_TRUE(Eventually([&] { return NextModified() == kOvSet_EQState; }));
    EXPECT_EQ(key.Binary("ModifiedRender"), Bits(40, {kOvSet_EQState}));
    EXPECT_EQ(key.Binary("ModifiedRenderExtended"), Bits(64, {kOvSet_AmbientExtractSmoothSec - kExtended}));

    EXPECT_OK(m_stream.IgnoreModification(kOvSet_EQState));
    EXPECT_EQ(NextModified(), kOvSet_AmbientExtractSmoothSec);
    // Only the bit was planted, never a value, so the read gives the default and clears the bit.
    EXPECT_EQ(Read<float>(m_stream, kOvSet_AmbientExtractSmoothSec), 0.05f);
    EXPECT_EQ(NextModified(), kNoSetting);
    EXPECT_EQ(key.Binary("ModifiedRender"), Bits(40, {}));
    EXPECT_EQ(key.Binary("ModifiedRenderExtended"), Bits(64, {}));
}

TEST_F(Stream, GoesOnFollowingWhenASetCannotBeRead)
{
    Settle();
    // Removing the set is itself a change to the key, which wakes the follower; it logs the
    // failure and must still notice the next change.
    CRawKey("Streams\\7").Remove("ModifiedCapture");
    EXPECT_TRUE(Eventually([&] { return m_log.Contains("Failed to GetBinaryValue ModifiedCapture (error: 14)."); }));
    EXPECT_OK(m_companion.WriteSetting(kOvSet_EQState, true));
    EXPECT_TRUE(Eventually([&] { return NextModified() == kOvSet_EQState; }));
}

TEST_F(Stream, OutlivesItsKeyAndSparesItsSuccessor)
{
    Settle();
    CRawKey::Delete("Streams\\7");
    EXPECT_EQ(m_stream.WriteSetting(kOvSet_EQState, true), Result::Unavailable);

    // Same path, but a different key: Destroy has to tell it from the one that its stream made.
    CRawKey::Create("Streams\\7");
    EXPECT_OK(m_stream.Destroy());
    EXPECT_TRUE(CRawKey::Exists("Streams\\7"));
}

TEST_F(Stream, ANewApplicationMayOpenManyAtOnce)
{
    {
        // All six ask for number 7 and register the same new application at once. The enclosing
        // block joins them before the check; none calls Destroy, so the streams' destructors must
        // have removed their keys.
        std::array<std::jthread, 6> threads;
        for (std::jthread& thread : threads) {
            thread = std::jthread([] {
                COrvaneSettingsStreamRegistry stream;
                EXPECT_OK(stream.Create(7, ClientKind::Render, kPlayerPath));
            });
        }
    }
    EXPECT_TRUE(CRawKey("Streams").SubKeys().empty());
}

TEST_F(Stream, SurvivesTheFailureOfAnyAllocation)
{
    Common::GetLogState().SetThreshold(LogLevel::Off); // capturing a line allocates
    // Each round lets a later allocation fail, until a Create gets through without reaching it.
    // The break leaves that last stream open for the check at the end.
    for (std::size_t failAt = 0;; ++failAt) {
        Result result{};
        {
            const CHeapProbe probe(failAt);
            result = Create();
            if (!probe.HasFailed())
                break;
        }
        // Create may succeed in spite of a failed allocation; either way the stream must accept
        // writes exactly when Create reported success.
        EXPECT_EQ(Failed(m_stream.WriteSetting(kOvSet_EQState, true)), Failed(result)) << failAt;
        EXPECT_OK(m_stream.Destroy());
        ASSERT_TRUE(CRawKey("Streams").SubKeys().empty()) << failAt;
        // An application must be either absent or complete. Deleting it makes the next round go
        // through a first registration again.
        if (CRawKey::Exists("Applications\\player.exe")) {
            ASSERT_TRUE(CRawKey::Exists("Applications\\player.exe\\Store")) << failAt;
            CRawKey::Delete("Applications\\player.exe");
        }
    }
    EXPECT_EQ(NextModified(), kOvSet_RenderBatchWriteState);
}

} // namespace
} // namespace OrvaneSettings
