// Wave formats, extended ones included, through an effect object's format check, lock and processing. A format that
// a new local effect accepts must lock; a locked effect must fill its buffers with finite samples and stay inside them,
// and under the ceiling when its client ends in a limiter; and whatever it was offered, it must afterwards play plain
// stereo and leave no stream behind.
//
// The input chooses an effect and its endpoint, and then up to three pairs of formats.
#include "tests/apo/apo_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace Testing {
namespace {

constexpr double kCeiling = 32767.0 / 32768;

/// A format, and the kind of application that it names when it is an extended one, left whole.
struct OfferedFormat {
    MediaType type;
    std::optional<ApplicationKind> namedKind;
};

ApplicationKind KindOfName(const ApplicationName& name)
{
    const std::u16string_view text(name.data(), std::ranges::find(name, u'\0') - name.begin());
    if (text == u"Communication")
        return ApplicationKind::Communication;
    if (text == u"System")
        return ApplicationKind::System;
    return text == u"AudioPro" ? ApplicationKind::AudioPro : ApplicationKind::Ordinary;
}

WAVEFORMATEXTENSIBLE ChooseWave(CChoices& choices, std::uint32_t rateHz)
{
    WAVEFORMATEXTENSIBLE wave = Platform::ToWaveFormat(FloatFormat(kRateHz, ChooseSpeakers(choices)));
    WAVEFORMATEX& head = wave.Format;
    head.nSamplesPerSec = rateHz;
    if (choices.Flag()) {
        head.nChannels = choices.Usually<std::uint16_t>({2, 1, 3, 6, 8, 9, 32, 65, 4096, 0});
        head.nBlockAlign = static_cast<std::uint16_t>(head.nChannels * sizeof(float));
        wave.dwChannelMask = 0;
    }
    head.nAvgBytesPerSec = rateHz * head.nBlockAlign;
    head.wFormatTag = choices.OneOf<std::uint16_t>(
        {WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_PCM});
    if (head.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        head.cbSize = 0;
    return wave;
}

template <class Extended>
std::vector<std::byte> Extend(CChoices& choices, Extended& extended)
{
    extended.wave.Format.cbSize = kExtraBytes<Extended>;
    extended.signature = kExtendedFormatSignature;

    const auto known = choices.OneOf<std::u16string_view>(
        {u"player.exe", u"Communication", u"System", u"AudioPro", u"Default", uR"(C:\a\..\)", u""});
    known.copy(extended.name.data(), known.size());
    if (choices.Flag())
        std::fill_n(extended.name.begin(), choices.Below(extended.name.size() + 1), choices.Take<char16_t>());

    const auto bytes = std::as_bytes(std::span(&extended, 1));
    return {bytes.begin(), bytes.end()};
}

OfferedFormat ChooseFormat(CChoices& choices, std::uint32_t rateHz)
{
    const WAVEFORMATEXTENSIBLE wave = ChooseWave(choices, rateHz);
    const auto plain = std::as_bytes(std::span(&wave, 1));
    std::vector<std::byte> bytes(plain.begin(), plain.end());
    std::optional<ApplicationKind> namedKind;
    if (const std::uint32_t extension = choices.Below(3); extension == 1) {
        WaveFormatExtensibleApp extended{.wave = wave, .kind = ApplicationKind{choices.Below(5)}};
        bytes = Extend(choices, extended);
        namedKind = extended.kind;
    } else if (extension == 2) {
        WaveFormatExtensible_PID extended{.wave = wave};
        bytes = Extend(choices, extended);
        namedKind = KindOfName(extended.name);
    }

    // Only an extensible format can be one of them.
    if (wave.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        namedKind.reset();

    // Any byte of the standard members, or of the signature after them.
    for (int patches = choices.OneOf({0, 0, 1, 2}); patches > 0; --patches) {
        const std::size_t offset = choices.Below(std::min<std::size_t>(bytes.size(), 64));
        bytes[offset] = choices.Take<std::byte>();
        namedKind.reset();
    }
    return {MakeMediaType(bytes), namedKind};
}

/// Whether the client that such a stream gets ends in a limiter that is on unless a setting turns it off: the global
/// effect's does, and of a local effect's the full render client (which unknown kinds get too) and the communication
/// one.
bool IsLimited(bool isGlobal, const std::optional<ApplicationKind>& namedKind)
{
    return isGlobal || (namedKind && *namedKind != ApplicationKind::System && *namedKind != ApplicationKind::AudioPro);
}

void SwitchEffectsOn()
{
    for (const char16_t* name :
         {u"kOvSet_CompressorState", u"kOvSet_BassBoostState", u"kOvSet_ClarityState", u"kOvSet_EQState",
          u"kOvSet_HpVirtualSurroundState", u"kOvSet_SpkVirtualSurroundState", u"kOvSet_ReverbState"})
        StoreNumber(kProfileStore, name, 1);
    for (const char16_t* name :
         {u"kOvSet_VUMeterState", u"kOvSet_CaptureVUMeterState", u"kOvSet_CapMBCompState", u"kOvSet_SonicMapperState",
          u"kOvSet_SonicMapperProcessingState", u"kOvSet_SonicMapperBloc1State"})
        StoreNumber(uR"(OrvaneSettings\GlobalControl\Store)", name, 1);
    for (const char16_t* name : {u"kOvSet_CorrectionParametricEqState", u"kOvSet_UseDeviceOptimizationFilter"})
        StoreNumber(kHeadphonesStore, name, 1);
}

/// The buffers are no longer than they must be, so that a sanitizer sees any access beyond them. The short one is
/// loud, for a limiter to hold.
void Process(const CEffect& effect, const MediaType& input, const MediaType& output, std::uint32_t maxFrames,
             bool isLimited)
{
    for (const std::size_t frames : {maxFrames, maxFrames / 3, 0U, maxFrames, maxFrames}) {
        const float amplitude = frames == maxFrames ? 0.5f : 8.0f;
        const Signal samples = Noise(frames * Describe(input).dwSamplesPerFrame, 1, amplitude);
        Signal result(frames * Describe(output).dwSamplesPerFrame, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(effect.Process(samples, result).u32ValidFrameCount, frames);
        EXPECT_TRUE(IsFinite(result));
        if (isLimited) {
            EXPECT_LE(Peak(result), kCeiling);
        }
        if (frames < maxFrames) {
            effect.Process(samples, result, BUFFER_SILENT);
            EXPECT_TRUE(IsFinite(result));
        }
    }
}

/// `isProcessing`: the endpoint is one whose streams are processed, not passed through.
void Offer(CEffect& effect, bool isGlobal, bool isProcessing, bool isCheckBinding, CChoices& choices)
{
    const std::uint32_t rateHz = choices.Usually({48000U, 44100U, 8000U, 96000U, 192000U, 384000U, 1000U, 1001U, 10U});
    auto [input, namedKind] = ChooseFormat(choices, rateHz);
    const MediaType output = ChooseFormat(choices, choices.Usually({rateHz, rateHz, rateHz, kRateHz})).type;

    MediaType suggestion;
    EXPECT_NE(effect.Object()->IsOutputFormatSupported(input.Get(), output.Get(), suggestion.Receive()), E_OUTOFMEMORY);
    HRESULT check = effect.Negotiate(input, output, suggestion);
    if (check == S_FALSE && !choices.Flag()) {
        input = std::move(suggestion);
        namedKind.reset(); // a suggestion is a plain format
        check = effect.Negotiate(input, output, suggestion);
    }

    const std::uint32_t channels = std::max(Describe(input).dwSamplesPerFrame, Describe(output).dwSamplesPerFrame);
    const std::uint32_t maxFrames = std::min(choices.OneOf({kPeriodFrames, 1U, 2049U, 0U}), 65536 / (channels + 1));
    const HRESULT lock = effect.Lock(input, output, maxFrames);
    if (lock != S_OK) {
        EXPECT_TRUE(FAILED(lock));
        EXPECT_FALSE(isCheckBinding && check == S_OK);
        return;
    }
    Process(effect, input, output, maxFrames, isProcessing && IsLimited(isGlobal, namedKind));
    EXPECT_S_OK(effect.Unlock());
}

void ExpectPlainStereoToSound(CEffect& effect, bool isProcessing)
{
    ASSERT_S_OK(effect.Lock(ApplicationFormat(0x3), Format(0x3), kPeriodFrames));
    const double peak = Peak(RunThrough(effect, Noise(2 * 8 * std::size_t{kPeriodFrames}, 1)));
    EXPECT_GT(peak, 1e-3);
    if (isProcessing) {
        EXPECT_LE(peak, kCeiling);
    }
}

} // namespace

void RunFuzzInput(std::span<const std::uint8_t> input)
{
    CAudioSystem system;
    ASSERT_S_OK(system.Start());
    const CFailureLog log;
    CChoices choices(input);

    const bool isGlobal = choices.Flag();
    const auto description = choices.OneOf<EndpointDescription>(
        {{eRender, Headphones}, {eRender, Speakers}, {eCapture, Microphone}, {eRender, SPDIF}});
    const auto endpoint = MakeComObject<CEndpoint>(description);
    const bool isProcessing = description.flow == eRender && description.formFactor != SPDIF;
    if (choices.Flag())
        SwitchEffectsOn();
    {
        CEffect effect;
        ASSERT_S_OK(effect.Create(system.Component(), isGlobal ? kGfxClassId : kLfxClassId));
        ASSERT_TRUE(SUCCEEDED(effect.Initialize(*endpoint)));
        // Only the local effect asks its client before the lock, and a lock may leave it with another kind of client.
        for (int offers = 0; offers < 3 && !choices.IsExhausted(); ++offers)
            Offer(effect, isGlobal, isProcessing, !isGlobal && offers == 0, choices);
        ExpectPlainStereoToSound(effect, isProcessing);
    }
    EXPECT_S_OK(system.Component().CanUnloadNow());
    EXPECT_EQ(StreamPaths().size(), 0U);
}

} // namespace Testing
