// Each allocation of a stream fails in turn, from its creation to its first buffers, and through live changes.
// Usually only every so many are tried; ORVANE_STRESS_STRIDE=1 tries them all.
#include "settings/stream_settings.h"
#include "tests/apo/stress/stream_kinds.h"
#include "tests/support/heap_probe.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

namespace Testing {

void PrintTo(const StreamKind& kind, std::ostream* stream)
{
    *stream << kind.name;
}

namespace {

using namespace OrvaneSettings;

constexpr std::size_t kPeriods = 12;
constexpr double kToleranceDb = 1.5;

/// Between them they switch sections, and load filters, in every client that has any.
constexpr SettingId kEffects[] = {
    kOvSet_HpVirtualSurroundState, kOvSet_SpkVirtualSurroundState, kOvSet_UpmixState, kOvSet_ReverbState,
    kOvSet_ClarityState,           kOvSet_CapMBCompState};

class Allocations : public ApoTest, public testing::WithParamInterface<StreamKind> {
protected:
    void SetUp() override
    {
        ApoTest::SetUp();
        StoreNumber(kGlobalStore, u"kOvSet_VUMeterState", 1);
        StoreNumber(kGlobalStore, u"kOvSet_CaptureVUMeterState", 1);
        StoreNumber(kSpeakersStore, u"kOvSet_Device3DDatabaseId", 1);
        StoreNumber(kSpeakersStore, u"kOvSet_UseDeviceOptimizationFilter", 1);
        StoreNumber(kSpeakersStore, u"kOvSet_CorrectionParametricEqState", 1);
    }

    CEndpoint& Endpoint() const { return GetParam().client == ClientKind::Capture ? *m_microphone : *m_headphones; }

    HRESULT LockAndPlay(CEffect& effect)
    {
        MediaType suggestion;
        RETURN_IF_COM_FAILED(effect.Negotiate(m_input, m_output, suggestion));
        RETURN_IF_COM_FAILED(effect.Lock(m_input, m_output, kPeriodFrames));
        Play(effect);
        return S_OK;
    }

    /// Long enough for the chain's delay, two looks at the settings, and a reading of the meter.
    void Play(const CEffect& effect)
    {
        const std::size_t inputSamples = m_noise.size() / kPeriods;
        const std::size_t outputSamples = m_played.size() / kPeriods;
        for (std::size_t period = 0; period < kPeriods; ++period)
            effect.Process(std::span(m_noise).subspan(period * inputSamples, inputSamples),
                           std::span(m_played).subspan(period * outputSamples, outputSamples));
    }

    /// Of the left and the right channel, at the end of the last playing.
    std::array<double, 2> LevelsDb() const
    {
        const Channels channels = Deinterleaved(std::span(m_played).last(m_played.size() / 2), 2);
        return {RmsDb(channels[0]), RmsDb(channels[1])};
    }

    void AllowPlayedLevels()
    {
        for (const double levelDb : LevelsDb()) {
            m_lowestDb = std::min(m_lowestDb, levelDb);
            m_highestDb = std::max(m_highestDb, levelDb);
        }
    }

    /// A failure may cost an effect, but the stream stays between the levels that it has with and without.
    void ExpectAllowedLevels() const
    {
        EXPECT_TRUE(std::ranges::all_of(m_played, [](float sample) { return std::abs(sample) < 1; }));
        for (const double levelDb : LevelsDb()) {
            EXPECT_GT(levelDb, m_lowestDb - kToleranceDb);
            EXPECT_LT(levelDb, m_highestDb + kToleranceDb);
        }
    }

    /// Calls the effect with empty buffers until it has taken every marked setting.
    void TakeChanges(const CEffect& effect, const CRegistryKey& streamKey) const
    {
        SettingSet marks;
        for (int attempt = 0; attempt < 30000; ++attempt) {
            effect.Process(std::span(m_noise).first(0), {});
            if (Failed(GetModifiedSettingsBitset(streamKey, ModifiedSetName(GetParam().client), marks)) || marks.none())
                return;
            if (attempt > 200)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "The stream does not take its changes.";
    }

    /// Runs `attempt` with ever later allocations to fail, until one finds no such allocation.
    template <class Attempt>
    static void Sweep(Attempt&& attempt)
    {
        const auto blocksWithoutApplication = [] {
            static_cast<void>(ProductKey(uR"(OrvaneSettings\Applications)").DeleteTree(u"player.exe"));
            return LiveHeapBlocks();
        };
        // The first allocations are the objects' own, and are all tried.
        const std::size_t stride = SizeFromEnvironment("ORVANE_STRESS_STRIDE", 37);
        bool hasFailed = true;
        for (std::size_t failAt = 0; hasFailed && !HasFailure(); failAt += failAt < 10 ? 1 : stride) {
            SCOPED_TRACE(failAt);
            const std::size_t blocksBefore = blocksWithoutApplication();
            hasFailed = attempt(failAt);
            EXPECT_LE(blocksWithoutApplication(), blocksBefore);
            EXPECT_EQ(StreamPaths().size(), 0U);
            RecordProperty("allocations", static_cast<int>(failAt));
        }
    }

    const MediaType m_input = ApplicationFormat(GetParam().widestInput, GetParam().application);
    const MediaType m_output = Format(0x3);
    const Signal m_noise = Noise(kPeriods * kPeriodFrames * std::popcount(GetParam().widestInput), 1, 0.05F);
    Signal m_played = Signal(kPeriods * kPeriodFrames * 2);
    double m_lowestDb = RmsDb(m_noise);
    double m_highestDb = m_lowestDb;
};

TEST_P(Allocations, FromCreationToFirstBuffers)
{
    for (const SettingId id : kEffects)
        StoreNumber(Describe(id).source == SettingSource::Global ? kGlobalStore : kProfileStore, Describe(id).name, 1);
    {
        CEffect effect;
        ASSERT_S_OK(Create(effect, GetParam().classId, Endpoint()));
        ASSERT_S_OK(LockAndPlay(effect));
        AllowPlayedLevels();
    }

    Sweep([&](std::size_t failAt) {
        CEffect effect;
        std::optional<CHeapProbe> heap(failAt);
        const HRESULT creation = Create(effect, GetParam().classId, Endpoint());
        const HRESULT result = FAILED(creation) ? creation : LockAndPlay(effect);
        const bool hasFailed = heap->HasFailed();
        heap.reset();

        // A client that cannot bind its formats declines them, and takes them at the next try.
        EXPECT_TRUE(result == S_OK ||
                    (hasFailed && (result == E_OUTOFMEMORY || result == APOERR_FORMAT_NOT_SUPPORTED)));
        if (FAILED(creation))
            return hasFailed;
        if (FAILED(result)) {
            EXPECT_S_OK(LockAndPlay(effect));
        }
        ExpectAllowedLevels();
        return hasFailed;
    });
}

TEST_P(Allocations, ThroughLiveChanges)
{
    StoreNumber(kProfileStore, u"kOvSet_ReverbFilterId", 1);
    Signal expected;
    const auto attempt = [&](std::optional<std::size_t> failAt) {
        CEffect effect;
        m_system.Devices().ChangeEffectProperty(Endpoint(), kFormFactorOverrideKey, 0U);
        EXPECT_S_OK(Open(effect, GetParam().classId, Endpoint(), m_input, m_output));
        const std::u16string path = StreamPaths().at(0);
        const CRegistryKey key = ProductKey(path);
        TakeChanges(effect, key);

        COrvaneSettingsStreamRegistry stream;
        EXPECT_OK(stream.Open(StreamNumber(path)));
        for (const SettingId id : kEffects)
            EXPECT_OK(stream.WriteSetting(id, true));
        EXPECT_OK(stream.WriteSetting(kOvSet_ReverbFilterId, 0));

        std::optional<CHeapProbe> heap(failAt);
        TakeChanges(effect, key);
        m_system.Devices().ChangeEffectProperty(Endpoint(), kFormFactorOverrideKey, 1U);
        Play(effect);
        const bool hasFailed = heap->HasFailed();
        heap.reset();
        if (!failAt)
            AllowPlayedLevels();
        ExpectAllowedLevels();

        // Whatever was lost comes back with the next lock.
        EXPECT_S_OK(effect.Unlock());
        EXPECT_S_OK(LockAndPlay(effect));
        Play(effect); // until the room has forgotten what was played before
        const std::span settled = std::span(m_played).last(m_played.size() / 4);
        if (!failAt)
            expected.assign(settled.begin(), settled.end());
        EXPECT_LT(ErrorDb(settled, expected), -60);
        return hasFailed;
    };
    attempt(std::nullopt);
    Sweep(attempt);
}

INSTANTIATE_TEST_SUITE_P(, Allocations, testing::ValuesIn(kStreamKinds), testing::PrintToStringParamName());

} // namespace
} // namespace Testing
