/*
 * Helpers for tests that run effects against the product's registry keys. The `Store` functions
 * prepare values and `ValueOf` reads them back as text; `ApoTest::Open` readies an effect,
 * `RunThrough` feeds it, and `ChangeLive` alters a setting while it runs. `StreamPaths` returns
 * paths in the form that `ProductKey` takes. `ApoTest::TearDown` expects nothing to be left, so a
 * test must have released its effects by then.
 */
#include "tests/apo/apo_fixture.h"

#include "foundation/text.h"
#include "settings/stream_settings.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace Testing {

using namespace Win32Helper::RegistryHelper;

CRegistryKey ProductKey(const std::u16string& path)
{
    CRegistryKey key;
    // A key that cannot be opened is created. If that fails too, the test is marked as failed but
    // runs on.
    if (CRegistryKey::LocalMachine().OpenKey(kProductPath + path, key) != Platform::kErrorSuccess) {
        EXPECT_EQ(CRegistryKey::LocalMachine().CreateKey(kProductPath + path, {}, key), Platform::kErrorSuccess);
    }
    return key;
}

void StoreNumber(const std::u16string& path, std::u16string_view name, std::uint32_t value)
{
    EXPECT_OK(SetDwValue(ProductKey(path), name, value));
}

void StoreFloat(const std::u16string& path, std::u16string_view name, float value)
{
    // The number holds the float's bits: 1.0 is stored as 0x3F800000.
    StoreNumber(path, name, std::bit_cast<std::uint32_t>(value));
}

void StoreText(const std::u16string& path, std::u16string_view name, std::u16string_view text)
{
    EXPECT_OK(SetStringValue(ProductKey(path), name, text));
}

std::string ValueOf(const CRegistryKey& root, const std::u16string& path, std::u16string_view name)
{
    CRegistryKey key;
    if (root.OpenKey(path, key) != Platform::kErrorSuccess)
        return "no key";
    std::array<char16_t, 512> data{};
    Platform::ValueInfo info;
    if (key.QueryValue(name, std::as_writable_bytes(std::span(data)), info) != Platform::kErrorSuccess)
        return "no value";
    // A DWORD fills the first two 16-bit units, low half first: 70000 arrives as 0x1170 and 1, and
    // gives `#70000`. The `#` tells it from a text of the same digits.
    if (info.type == Platform::ValueType::Dword)
        return "#" + std::to_string(data[0] | std::uint32_t{data[1]} << 16);
    return Common::WideToUtf8(data.data());
}

std::vector<std::u16string> StreamPaths()
{
    std::vector<std::u16string> paths;
    // Other failures only end the list early, when streams come or go meanwhile.
    EXPECT_NE(GetSubKeysInfo(ProductKey(uR"(OrvaneSettings\Streams)"), paths), Result::CannotRead);
    for (std::u16string& path : paths)
        path.insert(0, uR"(OrvaneSettings\Streams\)");
    return paths;
}

std::int32_t StreamNumber(const std::u16string& path)
{
    return std::stoi(Common::WideToUtf8(path.substr(path.rfind(u'\\') + 1)));
}

bool CDebugLog::Took(std::string_view text)
{
    const std::lock_guard lock(m_lock);
    // The exchange empties the log whether or not the text is found, so a call sees just what came
    // in since the one before.
    return std::exchange(m_text, {}).find(text) != std::string::npos;
}

void CDebugLog::Receive(void* log, std::u16string_view text)
{
    auto& self = *static_cast<CDebugLog*>(log);
    const std::lock_guard lock(self.m_lock);
    self.m_text += Common::WideToUtf8(text);
}

MediaType Format(std::uint32_t channelMask)
{
    return MakeMediaType(FloatFormat(kRateHz, channelMask));
}

MediaType ApplicationFormat(std::uint32_t channelMask, ApplicationKind kind)
{
    return MakeMediaType(FloatFormat(kRateHz, channelMask), u"player.exe", kind);
}

Signal RunThrough(const CEffect& effect, const Signal& input, std::size_t inputChannels, std::size_t outputChannels)
{
    const std::size_t frames = input.size() / inputChannels;
    Signal output(frames * outputChannels);
    for (std::size_t first = 0; first < frames; first += kPeriodFrames) {
        // The last block may be shorter: if a period had 480 frames, 1000 frames would go in as
        // 480, 480 and 40.
        const std::size_t count = std::min<std::size_t>(kPeriodFrames, frames - first);
        const auto result = effect.Process(std::span(input).subspan(first * inputChannels, count * inputChannels),
                                           std::span(output).subspan(first * outputChannels, count * outputChannels));
        EXPECT_EQ(result.u32BufferFlags, BUFFER_VALID);
        EXPECT_EQ(result.u32ValidFrameCount, count);
    }
    return output;
}

double GainDb(const CEffect& effect)
{
    // The tone is on the left channel, the right is silent. Only the last 10 of the 30 periods are
    // measured, which leaves 20 for the effect to settle. An amplitude of 0.1 is -20 dB, so a tone
    // found at -14 dB means a gain of 6 dB.
    constexpr std::size_t kFrames = 30 * kPeriodFrames;
    constexpr double kAmplitude = 0.1;
    const Signal input = Interleaved({Sine(kFrames, 1000, kRateHz, kAmplitude), Signal(kFrames)});
    const Signal left = Deinterleaved(RunThrough(effect, input), 2)[0];
    return ToneDb(std::span(left).last(kFrames / 3), 1000, kRateHz) - ToDb(kAmplitude);
}

void ChangeLive(const CEffect& effect, std::u16string_view setting, float value)
{
    using namespace OrvaneSettings;
    const auto row = std::ranges::find(kCatalogue, setting, &SettingDescriptor::name);
    ASSERT_NE(row, kCatalogue.end());
    const std::vector<std::u16string> paths = StreamPaths();
    ASSERT_EQ(paths.size(), 1U);

    // The stream first works off what was marked when it was created, or it might miss the mark of this change.
    const Signal period(2 * kPeriodFrames);
    for (int call = 0; call < 400; ++call)
        RunThrough(effect, period);

    COrvaneSettingsStreamRegistry stream;
    ASSERT_OK(stream.Open(StreamNumber(paths[0])));
    ASSERT_OK(stream.WriteSetting(row->id, value));

    const CRegistryKey key = ProductKey(paths[0]);
    const auto isMarked = [&] {
        // Id 130 is bit 2 of word 2, and five words reach up to id 319. The marks are read
        // straight from the key, since reading the setting through `stream` would end its modified
        // state.
        std::array<std::uint64_t, 5> marks{};
        EXPECT_OK(GetBitsetValue(key, u"ModifiedRender", marks));
        return (marks.at(row->id / 64) >> row->id % 64 & 1) != 0;
    };
    // With at least 1 ms of sleep per attempt, this waits 5 seconds or more before giving up. The
    // processing calls in between let the effect pick up the change.
    for (int attempt = 0; attempt < 5000 && isMarked(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RunThrough(effect, period);
    }
    EXPECT_FALSE(isMarked());
}

void ApoTest::TearDown()
{
    // `S_OK` means that the component has no live objects or locks. Effects that are locals of the
    // test body are gone by now; members of a fixture would still be alive.
    EXPECT_S_OK(m_system.Component().CanUnloadNow());
    EXPECT_EQ(m_system.Devices().Enumerator().ClientCount(), 0U);
    EXPECT_EQ(StreamPaths().size(), 0U);
}

HRESULT ApoTest::Create(CEffect& effect, const GUID& classId, CEndpoint& endpoint) const
{
    RETURN_IF_COM_FAILED(effect.Create(m_system.Component(), classId));
    return effect.Initialize(endpoint);
}

HRESULT ApoTest::Open(CEffect& effect, const GUID& classId, CEndpoint& endpoint, const MediaType& input,
                      const MediaType& output) const
{
    RETURN_IF_COM_FAILED(Create(effect, classId, endpoint));
    // `RunThrough` keeps to this limit: it passes at most `kPeriodFrames` frames per call.
    return effect.Lock(input, output, kPeriodFrames);
}

} // namespace Testing
