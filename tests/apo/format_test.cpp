#include "tests/apo/apo_fixture.h"

namespace Testing {
namespace {

using Formats = ApoTest;
using AudioFormat = UNCOMPRESSEDAUDIOFORMAT;

AudioFormat Float(std::uint32_t channels, std::uint32_t mask, std::uint32_t rateHz = kRateHz)
{
    AudioFormat format = FloatFormat(rateHz, mask);
    format.dwSamplesPerFrame = channels;
    return format;
}

AudioFormat StereoPcm(std::uint32_t bits)
{
    return {Platform::kSubFormatPcm, 2, bits / 8, bits, kRateHz, 0x3};
}

MediaType WithTag(std::uint16_t tag, std::uint16_t extraBytes)
{
    WAVEFORMATEXTENSIBLE wave = Platform::ToWaveFormat(Float(2, 0x3));
    wave.Format.wFormatTag = tag;
    wave.Format.cbSize = extraBytes;
    return MakeMediaType(std::as_bytes(std::span(&wave, 1)));
}

TEST_F(Formats, AreAcceptedOrAnsweredWithOneThatLocks)
{
    const auto spdif = MakeComObject<CEndpoint>(EndpointDescription{eRender, SPDIF});
    const AudioFormat stereo = Float(2, 0x3);
    const AudioFormat surround = Float(8, 0x63F);
    const AudioFormat mono = Float(1, 0x4);
    const struct {
        const char* what;
        const GUID& classId;
        CEndpoint& endpoint;
        AudioFormat input;
        AudioFormat output;
        std::optional<AudioFormat> suggestion;
    } cases[] = {
        {"down-mix", kLfxClassId, *m_headphones, surround, stereo},
        {"up-mix", kLfxClassId, *m_headphones, stereo, surround},
        {"no masks", kLfxClassId, *m_headphones, Float(6, 0), Float(2, 0)},
        {"capture to mono", kLfxClassId, *m_microphone, stereo, mono},
        {"16 bits", kLfxClassId, *m_headphones, StereoPcm(16), stereo, stereo},
        {"32-bit integers", kLfxClassId, *m_headphones, StereoPcm(32), stereo, stereo},
        {"another rate", kLfxClassId, *m_headphones, Float(6, 0x3F, 44100), stereo, Float(6, 0x3F)},
        {"refused by the client", kLfxClassId, *m_headphones, Float(9, 0), stereo, surround},
        {"more speakers than channels", kLfxClassId, *m_headphones, Float(2, 0x63F), stereo, stereo},
        {"mono playback", kLfxClassId, *m_headphones, stereo, Float(1, 0), mono},
        {"not active", kLfxClassId, *spdif, surround, stereo, stereo},
        {"global", kGfxClassId, *m_headphones, surround, surround},
        {"global, other channels", kGfxClassId, *m_headphones, surround, stereo, stereo},
        {"global, other speakers", kGfxClassId, *m_headphones, Float(6, 0x3F), Float(6, 0x60F), Float(6, 0x60F)},
        {"global, another rate", kGfxClassId, *m_headphones, Float(2, 0x3, 96000), stereo, stereo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaType input = MakeMediaType(c.input, u"player.exe", ApplicationKind::Ordinary);
        const MediaType output = MakeMediaType(c.output);
        CEffect effect;
        ASSERT_S_OK(Create(effect, c.classId, c.endpoint));

        MediaType answer;
        const HRESULT result = effect.Object()->IsInputFormatSupported(output.Get(), input.Get(), answer.Receive());
        ASSERT_EQ(result, c.suggestion ? S_FALSE : S_OK);
        EXPECT_EQ(answer.Get() == input.Get(), !c.suggestion);
        if (c.suggestion) {
            EXPECT_EQ(Describe(answer), *c.suggestion);
            EXPECT_EQ(effect.Lock(input, output, kPeriodFrames), APOERR_FORMAT_NOT_SUPPORTED);
            EXPECT_EQ(effect.Unlock(), APOERR_ALREADY_UNLOCKED);
        }

        ASSERT_S_OK(effect.Lock(answer, output, kPeriodFrames));
        const std::size_t channels = Describe(answer).dwSamplesPerFrame;
        const Signal noise = Noise(10 * kPeriodFrames * channels, 1, 0.1F);
        EXPECT_GT(RmsDb(RunThrough(effect, noise, channels, c.output.dwSamplesPerFrame)), -60);
    }
}

TEST_F(Formats, AreDeclinedWhenNoInputWouldDo)
{
    const std::pair<MediaType, MediaType> cases[] = {
        {WithTag(0x55, 0), Format(0x3)},
        {Format(0x3), WithTag(0x55, 0)},
        {Format(0x3), MakeMediaType(StereoPcm(16))},
        {Format(0x3), MakeMediaType(Float(2, 0x3, 768000))},
        {Format(0x3), MakeMediaType(Float(0, 0))},
    };
    for (const GUID& classId : {kLfxClassId, kGfxClassId}) {
        CEffect effect;
        ASSERT_S_OK(Create(effect, classId, *m_headphones));
        MediaType suggestion;
        for (const auto& [input, output] : cases) {
            EXPECT_EQ(effect.Negotiate(input, output, suggestion), APOERR_FORMAT_NOT_SUPPORTED);
            EXPECT_EQ(effect.Lock(input, output, kPeriodFrames), APOERR_FORMAT_NOT_SUPPORTED);
        }
        EXPECT_EQ(effect.Negotiate({}, Format(0x3), suggestion), E_POINTER);

        // The engine would write six channels into room for two; the client has no layout for nine.
        for (const AudioFormat& format : {Float(2, 0x3F), Float(9, 0)})
            EXPECT_EQ(effect.Lock(MakeMediaType(format), MakeMediaType(format), 1), APOERR_FORMAT_NOT_SUPPORTED);
    }
}

TEST_F(Formats, OfOneSideOrWithoutAnExtensionAreChecked)
{
    CEffect effect;
    MediaType answer;
    ASSERT_S_OK(effect.Create(m_system.Component(), kLfxClassId));
    EXPECT_EQ(effect.Negotiate(Format(0x3), Format(0x3), answer), APOERR_FORMAT_NOT_SUPPORTED);
    ASSERT_S_OK(effect.Initialize(*m_headphones));

    ASSERT_EQ(effect.Negotiate(MakeMediaType(Float(2, 0x3, 768000)), {}, answer), S_FALSE);
    EXPECT_EQ(Describe(answer), Float(2, 0x3, 384000));
    const MediaType pcm = MakeMediaType(StereoPcm(24));
    ASSERT_EQ(effect.Object()->IsOutputFormatSupported(Format(0x3F).Get(), pcm.Get(), answer.Receive()), S_FALSE);
    std::uint32_t equal = 0;
    EXPECT_S_OK(answer->IsEqual(Format(0x3).Get(), &equal));
    EXPECT_EQ(equal, 2U | 4U | 8U);
    EXPECT_EQ(answer->IsEqual(ApplicationFormat(0x3).Get(), &equal), S_FALSE);
    EXPECT_EQ(equal, 2U | 4U);

    CDebugLog log;
    EXPECT_EQ(effect.Negotiate(WithTag(WAVE_FORMAT_EXTENSIBLE, 10), Format(0x3), answer), S_FALSE);
    EXPECT_TRUE(log.Took("WaveFormatEx has an invalid cbSize (10)"));
    EXPECT_S_OK(effect.Lock(WithTag(WAVE_FORMAT_IEEE_FLOAT, 0), WithTag(WAVE_FORMAT_IEEE_FLOAT, 0), kPeriodFrames));
}

TEST_F(Formats, OfARunningStreamSurviveQueriesAndASecondLock)
{
    CEffect effect;
    ASSERT_S_OK(Open(effect, kLfxClassId, *m_headphones));
    const double gainDb = GainDb(effect);

    MediaType suggestion;
    EXPECT_S_OK(effect.Negotiate(Format(0x63F), Format(0x63F), suggestion));
    EXPECT_EQ(effect.Lock(Format(0x63F), Format(0x63F), kPeriodFrames), APOERR_APO_LOCKED);
    EXPECT_EQ(effect.Initialize(*m_microphone), APOERR_APO_LOCKED);
    std::uint32_t channels = 0;
    EXPECT_S_OK(effect.Object()->GetInputChannelCount(&channels));
    EXPECT_EQ(channels, 2U);
    EXPECT_NEAR(GainDb(effect), gainDb, 0.01);
}

TEST_F(Formats, LockChecksItsConnections)
{
    CEffect effect;
    ASSERT_S_OK(Create(effect, kLfxClassId, *m_headphones));
    const auto configuration = effect.Object().As<IAudioProcessingObjectConfiguration>();
    const MediaType stereo = Format(0x3);
    APO_CONNECTION_DESCRIPTOR longer{.u32MaxFrameCount = 480, .pFormat = stereo.Get()};
    APO_CONNECTION_DESCRIPTOR shorter{.u32MaxFrameCount = 479, .pFormat = stereo.Get()};
    APO_CONNECTION_DESCRIPTOR formless{.u32MaxFrameCount = 480};
    APO_CONNECTION_DESCRIPTOR* list[] = {&longer, &shorter, &formless, nullptr};

    EXPECT_EQ(configuration->LockForProcess(2, list, 1, list), APOERR_NUM_CONNECTIONS_INVALID);
    EXPECT_EQ(configuration->LockForProcess(1, list, 1, list + 1), APOERR_INVALID_OUTPUT_MAXFRAMECOUNT);
    EXPECT_EQ(configuration->LockForProcess(1, list, 1, list + 2), APOERR_INVALID_CONNECTION_FORMAT);
    EXPECT_EQ(configuration->LockForProcess(1, list + 3, 1, list), E_POINTER);
}

} // namespace
} // namespace Testing
