// Streams of every client come and go at once, while others meddle with their settings, endpoints and keys.
// For a longer run set ORVANE_STRESS_THREADS and ORVANE_STRESS_STREAMS (for each thread).
#include "platform/event.h"
#include "settings/stream_settings.h"
#include "tests/apo/stress/process_usage.h"
#include "tests/apo/stress/stream_kinds.h"

#include <algorithm>
#include <barrier>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace Testing {
namespace {

using namespace OrvaneSettings;
using namespace std::chrono_literals;
using Random = std::mt19937;

/// Those that rebuild an engine's layout or its filters, or have the audio thread write to the registry.
constexpr SettingId kFarReaching[] = {kOvSet_OrvaneRenderState,
                                      kOvSet_HpVirtualSurroundState,
                                      kOvSet_SpkVirtualSurroundState,
                                      kOvSet_UpmixState,
                                      kOvSet_ReverbState,
                                      kOvSet_ReverbFilterId,
                                      kOvSet_VUMeterState,
                                      kOvSet_CaptureVUMeterState,
                                      kOvSet_SonicMapperState,
                                      kOvSet_AmbientNRState,
                                      kOvSet_OrvaneCaptureState,
                                      kOvSet_OrvaneRenderManualDeviceState};

/// Room for what a process makes once, whenever it is first needed: on Windows, the event of a lock that threads
/// have to wait for. It is less than one for each stream, and an engine instance takes hundreds of heap blocks.
constexpr std::size_t kMadeOnDemand = 12;

const auto& Pick(Random& random, const auto& choices)
{
    return choices[random() % std::size(choices)];
}

void WriteAnySetting(Random& random, AOrvaneSettingsBase& settings)
{
    const SettingDescriptor& row = random() % 2 ? Describe(Pick(random, kFarReaching)) : Pick(random, kCatalogue);
    // A batch that nobody ends would keep all other changes from the stream.
    if (row.id == kOvSet_RenderBatchWriteState || row.id == kOvSet_CaptureBatchWriteState)
        return;

    const float share = static_cast<float>(random() % 101) / 100;
    if (row.type == ValueType::Boolean)
        Ignore(settings.WriteSetting(row.id, share > 0.3F));
    else if (row.type == ValueType::Float)
        Ignore(settings.WriteSetting(row.id, std::lerp(row.minimum.As<float>(), row.maximum.As<float>(), share)));
    else if (row.type == ValueType::Integer)
        Ignore(settings.WriteSetting(row.id, std::uniform_int_distribution(row.minimum.As<std::int32_t>(),
                                                                           row.maximum.As<std::int32_t>())(random)));
}

/// Threads that each take one step for every turn that is asked of them, which bounds their work however they are
/// scheduled. The counts are relaxed, so as not to order the threads and hide their races.
class CMeddlers {
public:
    using Step = std::function<void(Random&)>;

    explicit CMeddlers(const std::vector<Step>& steps) : m_taken(steps.size())
    {
        for (std::size_t index = 0; index < steps.size(); ++index) {
            m_threads.emplace_back([this, index, step = steps[index]](const std::stop_token& stop) {
                for (Random random(index); !stop.stop_requested(); std::this_thread::sleep_for(1ms)) {
                    for (; Load(m_taken[index]) < Load(m_asked); m_taken[index].fetch_add(1, std::memory_order_relaxed))
                        step(random);
                }
            });
        }
    }

    /// Waits for the turns asked so far, and asks for one that meets whatever the caller does next.
    void TakeTurn()
    {
        const std::size_t asked = Load(m_asked);
        while (std::ranges::any_of(m_taken, [asked](const Count& taken) { return Load(taken) < asked; }))
            std::this_thread::sleep_for(1ms);
        m_asked.fetch_add(1, std::memory_order_relaxed);
    }

private:
    using Count = std::atomic<std::size_t>;
    static std::size_t Load(const Count& count) { return count.load(std::memory_order_relaxed); }

    Count m_asked = 0;
    std::vector<Count> m_taken;
    std::vector<std::jthread> m_threads;
};

class Threads : public ApoTest {
protected:
    void RunAll(std::size_t threadCount, std::size_t streamsPerThread)
    {
        CMeddlers meddlers({std::bind_front(&Threads::WriteSettings, this),
                            std::bind_front(&Threads::ChangeEndpoint, this),
                            std::bind_front(&Threads::DeleteStreamKey, this)});
        std::vector<std::jthread> players;
        for (std::size_t index = 0; index < threadCount; ++index) {
            players.emplace_back([&, index] {
                Random random(100 + index);
                for (std::size_t stream = 0; stream < streamsPerThread; ++stream)
                    LiveOneStream(meddlers, random, kStreamKinds[(index + stream) % std::size(kStreamKinds)]);
            });
        }
    }

    /// On Windows the thread library keeps a record for each thread that was ever alive at one time.
    void ReachPeakOfThreads(std::size_t threadCount)
    {
        std::barrier together(static_cast<std::ptrdiff_t>(threadCount));
        std::vector<std::jthread> players;
        while (players.size() < threadCount) {
            players.emplace_back([&] {
                auto effect = std::make_unique<CEffect>();
                EXPECT_S_OK(Open(*effect, kGfxClassId, *m_headphones));
                together.arrive_and_wait();
                effect.reset();
                together.arrive_and_wait();
            });
        }
    }

    /// Gives threads that were joined a moment to leave the system's lists.
    static ProcessUsage UsageOnceSettled(std::size_t threads)
    {
        for (int attempt = 0; attempt < 500 && MeasureProcessUsage().threads > threads; ++attempt)
            std::this_thread::sleep_for(10ms);
        return MeasureProcessUsage();
    }

    std::atomic<std::size_t> m_opened = 0;
    std::atomic<std::size_t> m_written = 0;
    std::atomic<std::size_t> m_deleted = 0;

private:
    void LiveOneStream(CMeddlers& meddlers, Random& random, const StreamKind& kind)
    {
        CEffect effect;
        ASSERT_S_OK(Create(effect, kind.classId, kind.client == ClientKind::Capture ? *m_microphone : *m_headphones));
        KeepEffectsEvent(effect);
        ++m_opened;
        LockAndPlay(meddlers, random, effect, kind.widestInput, kind.application);
        ASSERT_S_OK(effect.Unlock());
        LockAndPlay(meddlers, random, effect, 0x3, Pick(random, kStreamKinds).application);
        meddlers.TakeTurn();
    }

    static void KeepEffectsEvent(const CEffect& effect)
    {
        Platform::CEvent event;
        GUID* effectIds = nullptr;
        std::uint32_t count = 0;
        ASSERT_EQ(event.Create(), Platform::kErrorSuccess);
        EXPECT_S_OK(effect.Object().As<IAudioSystemEffects2>()->GetEffectsList(&effectIds, &count, event.Handle()));
        CoTaskMemFree(effectIds);
    }

    static void LockAndPlay(CMeddlers& meddlers, Random& random, CEffect& effect, std::uint32_t inputMask,
                            ApplicationKind application)
    {
        const std::uint32_t rateHz = Pick(random, std::array{44100U, 48000U, 96000U});
        const auto lock = [&] {
            return effect.Lock(MakeMediaType(FloatFormat(rateHz, inputMask), u"player.exe", application),
                               MakeMediaType(FloatFormat(rateHz, 0x3)), kPeriodFrames);
        };
        meddlers.TakeTurn();
        // While the endpoint is one that gets no processing, nothing is mixed down either.
        if (const HRESULT result = lock(); result != S_OK) {
            ASSERT_EQ(result, APOERR_FORMAT_NOT_SUPPORTED);
            ASSERT_NE(std::exchange(inputMask, 0x3), 0x3U);
            ASSERT_S_OK(lock());
        }

        // Short buffers, because a client looks for changes every so many calls.
        constexpr std::size_t kFrames = 64;
        const Signal input = Noise(kFrames * std::popcount(inputMask), 1, 0.1F);
        Signal output(2 * kFrames);
        for (int call = 0; call < 60; ++call) {
            if (call % 20 == 0)
                meddlers.TakeTurn();
            effect.Process(input, output, call % 10 == 9 ? BUFFER_SILENT : BUFFER_VALID);
            ASSERT_TRUE(std::ranges::all_of(output, [](float sample) { return std::isfinite(sample); }));
        }
    }

    void WriteSettings(Random& random)
    {
        StoreNumber(kProfileStore, u"kOvSet_ReverbState", random() % 2);
        StoreNumber(kSpeakersStore, u"kOvSet_Device3DDatabaseId", random() % 3);

        const std::vector<std::u16string> paths = StreamPaths();
        COrvaneSettingsStreamRegistry stream;
        if (paths.empty() || Failed(stream.Open(StreamNumber(Pick(random, paths)))))
            return;
        for (int count = 0; count < 4; ++count)
            WriteAnySetting(random, stream);
        ++m_written;
    }

    void ChangeEndpoint(Random& random)
    {
        // Mostly headphones and speakers; 3 is a digital output.
        const std::uint32_t deviceKind = Pick(random, std::array{0U, 0U, 0U, 1U, 1U, 2U, 3U});
        const CEndpoint& endpoint = random() % 4 ? *m_headphones : *m_microphone;
        m_system.Devices().ChangeEffectProperty(endpoint, kFormFactorOverrideKey, deviceKind);
        m_system.Devices().ChangeEffectProperty(endpoint, Platform::kDisableEffectsKey, random() % 8 ? 0U : 1U);
    }

    void DeleteStreamKey(Random& random)
    {
        const std::vector<std::u16string> paths = StreamPaths();
        if (3 * m_deleted < m_opened && !paths.empty())
            m_deleted += CRegistryKey::LocalMachine().DeleteKey(kProductPath + Pick(random, paths)) == 0;
    }
};

TEST_F(Threads, StreamsComeAndGoUnderMeddlingAndLeaveNothing)
{
    const std::size_t threadCount = SizeFromEnvironment("ORVANE_STRESS_THREADS", std::size(kStreamKinds));

    // A first round makes what is made once and kept, such as the application's key.
    ReachPeakOfThreads(threadCount);
    RunAll(threadCount, 1);
    const ProcessUsage before = UsageOnceSettled(1);
    {
        CEffect effect;
        ASSERT_S_OK(Open(effect, kGfxClassId, *m_headphones));
        const ProcessUsage withOne = MeasureProcessUsage();
        ASSERT_GT(withOne.threads, before.threads);
        ASSERT_GT(withOne.handles, before.handles);
        ASSERT_GT(withOne.heapBlocks, before.heapBlocks + kMadeOnDemand);
    }

    RunAll(threadCount, SizeFromEnvironment("ORVANE_STRESS_STREAMS", 3));
    const ProcessUsage after = UsageOnceSettled(before.threads);
    EXPECT_LE(after.threads, before.threads);
    EXPECT_LE(after.handles, before.handles + kMadeOnDemand);
    EXPECT_LE(after.heapBlocks, before.heapBlocks + kMadeOnDemand);
    EXPECT_GT(m_written, 0U);
    EXPECT_GT(m_deleted, 0U);
}

} // namespace
} // namespace Testing
