#include "tests/apo/apo_fixture.h"
#include "tests/apo/stress/stream_kinds.h"
#include "tests/support/heap_probe.h"

#include <algorithm>
#include <bit>

namespace Testing {
namespace {

using Processing = ApoTest;

constexpr float kUntouched = 77;

TEST_F(Processing, FollowsStoredSettingsAndLiveChanges)
{
    for (const auto& [classId, setting] :
         {std::pair(kLfxClassId, u"kOvSet_StreamOutputGainDB"), std::pair(kGfxClassId, u"kOvSet_MasterOutputGainDB")}) {
        StoreFloat(kHeadphonesStore, setting, -6);
        CEffect effect;
        ASSERT_S_OK(Open(effect, classId, *m_headphones));
        EXPECT_NEAR(GainDb(effect), -6, 0.1);
        ChangeLive(effect, setting, 3);
        EXPECT_NEAR(GainDb(effect), 3, 0.1);
    }
}

TEST_F(Processing, InPlaceIsTheSameAndTouchesNoHeap)
{
    for (const auto& [inputMask, outputMask] : {std::pair(0x3U, 0x63FU), std::pair(0x63FU, 0x3U)}) {
        const std::size_t inputSize = kPeriodFrames * std::popcount(inputMask);
        const std::size_t outputSize = kPeriodFrames * std::popcount(outputMask);
        CEffect apart;
        CEffect inPlace;
        ASSERT_S_OK(Open(apart, kLfxClassId, *m_headphones, ApplicationFormat(inputMask), Format(outputMask)));
        ASSERT_S_OK(Open(inPlace, kLfxClassId, *m_headphones, ApplicationFormat(inputMask), Format(outputMask)));

        // The first buffer holds a single frame, so room that was sized by it would not do.
        Signal expected(outputSize);
        Signal shared;
        for (std::uint32_t call = 0; call < 30; ++call) {
            const Signal input = Noise(call == 0 ? inputSize / kPeriodFrames : inputSize, call, 0.1F);
            shared = input;
            shared.resize(std::max(inputSize, outputSize));
            const CHeapProbe heap;
            apart.Process(input, expected);
            inPlace.Process(std::span(shared).first(input.size()), shared);
            EXPECT_EQ(heap.Calls(), 0U);
        }
        shared.resize(outputSize);
        EXPECT_GT(Peak(expected), 0.001);
        EXPECT_EQ(shared, expected);
    }
}

TEST_F(Processing, LetsTailsRunOutForSixtyFourSilentBuffers)
{
    CEffect effect;
    ASSERT_S_OK(Open(effect, kGfxClassId, *m_headphones));
    const Signal stale(2 * kPeriodFrames, 0.25F);
    for (int round = 0; round < 2; ++round) {
        RunThrough(effect, stale);
        for (int call = 1; call <= 65; ++call) {
            Signal output(stale.size(), kUntouched);
            const auto result = effect.Process(stale, output, BUFFER_SILENT);
            EXPECT_EQ(result.u32BufferFlags, BUFFER_SILENT);
            EXPECT_EQ(result.u32ValidFrameCount, kPeriodFrames);
            if (call >= 64) {
                EXPECT_NEAR(Peak(output), call == 64 ? 0 : kUntouched, 1e-6);
            }
        }
    }
}

TEST_F(Processing, StartsFromSilenceAtEveryLock)
{
    // Effects that remember much: a long room after a delay, surround, dynamics, spectra and analysers.
    for (const std::u16string_view name : {u"kOvSet_ReverbState", u"kOvSet_HpVirtualSurroundState",
                                           u"kOvSet_ClarityState", u"kOvSet_BassBoostState", u"kOvSet_CompressorState"})
        StoreNumber(kProfileStore, name, 1);
    StoreNumber(kProfileStore, u"kOvSet_ReverbFilterId", 4);
    StoreFloat(kProfileStore, u"kOvSet_ReverbDelaySec", 1);
    for (const std::u16string_view name :
         {u"kOvSet_VUMeterState", u"kOvSet_CaptureVUMeterState", u"kOvSet_SonicMapperState", u"kOvSet_CapMBCompState"})
        StoreNumber(kGlobalStore, name, 1);
    StoreNumber(kHeadphonesStore, u"kOvSet_CorrectionParametricEqState", 1);

    const Signal noise = Noise(2 * 2 * kRateHz, 1, 0.1F);
    const Signal silence(4 * 2 * kRateHz); // longer than the room and its delay
    for (const StreamKind& kind : kStreamKinds) {
        CEndpoint& endpoint = kind.client == ClientKind::Capture ? *m_microphone : *m_headphones;
        const MediaType input = kind.classId == kGfxClassId ? Format(0x3) : ApplicationFormat(0x3, kind.application);
        CEffect effect;
        ASSERT_S_OK(Open(effect, kind.classId, endpoint, input));
        EXPECT_GT(Peak(RunThrough(effect, noise)), 0.01) << kind.name;

        ASSERT_S_OK(effect.Unlock());
        ASSERT_S_OK(effect.Lock(input, Format(0x3), kPeriodFrames));
        EXPECT_EQ(Peak(RunThrough(effect, silence)), 0) << kind.name;
    }
}

TEST_F(Processing, StaysWithinTheLock)
{
    CEffect effect;
    ASSERT_S_OK(Open(effect, kLfxClassId, *m_headphones));
    const Signal input = Noise(4 * kPeriodFrames, 1);
    const Signal untouched(input.size(), kUntouched);

    Signal output = untouched;
    EXPECT_EQ(effect.Process(input, output).u32ValidFrameCount, kPeriodFrames);
    EXPECT_EQ(std::ranges::count(output, kUntouched), 2 * kPeriodFrames);

    output = untouched;
    EXPECT_EQ(effect.Process(input, output, BUFFER_INVALID).u32ValidFrameCount, 0U);
    ASSERT_S_OK(effect.Unlock());
    EXPECT_EQ(effect.Process(input, output).u32BufferFlags, BUFFER_INVALID);
    EXPECT_EQ(output, untouched);
}

TEST_F(Processing, TurnedOffAfterALockWithUnequalChannelsKeepsEachSpeaker)
{
    const struct {
        std::uint32_t inputMask;
        std::uint32_t outputMask;
        Signal input;
        Signal expected;
    } cases[] = {
        {0x63F, 0x33, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {1, 2, 5, 6, 9, 10, 13, 14}},
        {0x33, 0x3F, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 0, 0, 3, 4, 5, 6, 0, 0, 7, 8}},
        {0x4, 0x3, {1, 2}, {1, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        const auto endpoint = MakeComObject<CEndpoint>();
        CEffect effect;
        ASSERT_S_OK(Open(effect, kLfxClassId, *endpoint, ApplicationFormat(c.inputMask), Format(c.outputMask)));
        m_system.Devices().ChangeEffectProperty(*endpoint, kFormFactorOverrideKey, 3U);
        EXPECT_EQ(RunThrough(effect, c.input, c.input.size() / 2, c.expected.size() / 2), c.expected);

        Signal shared = c.input;
        shared.resize(std::max(c.input.size(), c.expected.size()));
        effect.Process(std::span(shared).first(c.input.size()), shared);
        shared.resize(c.expected.size());
        EXPECT_EQ(shared, c.expected);
    }
}

TEST_F(Processing, TheGlobalEffectLeavesCaptureAlone)
{
    CEffect effect;
    ASSERT_EQ(Create(effect, kGfxClassId, *m_microphone), S_FALSE);
    EXPECT_EQ(m_system.Devices().Enumerator().ClientCount(), 0U);
    ASSERT_S_OK(effect.Lock(Format(0x3), Format(0x3), kPeriodFrames));
    EXPECT_EQ(StreamPaths().size(), 0U);
    const Signal noise = Noise(4 * kPeriodFrames, 1);
    EXPECT_EQ(RunThrough(effect, noise), noise);
}

TEST_F(Processing, GoesOnWithoutDevicesOrWithoutAnySettings)
{
    for (const std::u16string lost : {uR"(OrvaneSettings\Devices)", u"OrvaneSettings"}) {
        ASSERT_EQ(ProductKey(u"").DeleteTree(lost), Platform::kErrorSuccess);
        for (const GUID& classId : {kLfxClassId, kGfxClassId}) {
            CEffect effect;
            ASSERT_S_OK(Open(effect, classId, *m_headphones));
            m_system.Devices().ChangeEffectProperty(*m_headphones, kFormFactorOverrideKey, 1U);
            EXPECT_NEAR(GainDb(effect), 0, 0.5);
        }
    }
}

} // namespace
} // namespace Testing
