// A freshly installed component, and the few things that tests do to it as the audio engine and the companion
// application would. On Windows all of it goes through the real DLL.
#pragma once

#include "foundation/registry_helper.h"
#include "host/engine/audio_system.h"
#include "host/engine/effect.h"
#include "platform/diagnostics.h"
#include "tests/support/log_capture.h"
#include "tests/support/signals.h"

#define EXPECT_S_OK(...) EXPECT_EQ((__VA_ARGS__), S_OK)
#define ASSERT_S_OK(...) ASSERT_EQ((__VA_ARGS__), S_OK)

namespace Testing {

using namespace OrvaneAPO;
using namespace OrvaneHost;
using Platform::CRegistryKey;
using Platform::kInterfaceId;
using Platform::MakeComObject;

inline constexpr std::uint32_t kRateHz = 48000;
inline constexpr std::uint32_t kPeriodFrames = 480;

inline const std::u16string kProductPath = uR"(Software\Orvane\ORVANEV2_2.0.0\)";

// Under the product's key
inline const std::u16string kGlobalStore = uR"(OrvaneSettings\GlobalControl\Store)";
inline const std::u16string kProfileStore = uR"(OrvaneSettings\Profiles\{00000000-0000-0000-0000-000000000000}\Store)";
inline const std::u16string kHeadphonesStore =
    uR"(OrvaneSettings\Devices\Headphones\{00000000-0000-0000-0000-000000000000}\Store)";
inline const std::u16string kSpeakersStore =
    uR"(OrvaneSettings\Devices\Speakers\{00000000-0000-0000-0000-000000000001}\Store)";

/// Opens a key under the product's, after creating it if need be.
CRegistryKey ProductKey(const std::u16string& path);
void StoreNumber(const std::u16string& path, std::u16string_view name, std::uint32_t value);
void StoreFloat(const std::u16string& path, std::u16string_view name, float value);
void StoreText(const std::u16string& path, std::u16string_view name, std::u16string_view text);

/// A string value as it is, a DWORD as "#" and its digits; else "no key" or "no value".
std::string ValueOf(const CRegistryKey& root, const std::u16string& path, std::u16string_view name = {});

/// The keys of the open streams, as paths under the product's.
std::vector<std::u16string> StreamPaths();
std::int32_t StreamNumber(const std::u16string& path);

/// What the component sends to the debug output, from whichever module it is in.
class CDebugLog {
public:
    /// Whether `text` was logged since the last call.
    bool Took(std::string_view text);

private:
    std::mutex m_lock;
    std::string m_text;
    Platform::CDebugOutputListener m_listener{Receive, this};

    static void Receive(void* log, std::u16string_view text);
};

/// Float at `kRateHz`, from an ordinary application unless another kind is given.
MediaType Format(std::uint32_t channelMask);
MediaType ApplicationFormat(std::uint32_t channelMask, ApplicationKind kind = ApplicationKind::Ordinary);

/// Runs interleaved frames through a locked effect, period by period.
Signal RunThrough(const CEffect& effect, const Signal& input, std::size_t inputChannels = 2,
                  std::size_t outputChannels = 2);

/// The settled gain of a stereo effect for a 1 kHz tone on the left.
double GainDb(const CEffect& effect);

/// Writes a setting into the one open stream, as the companion does, and runs the effect until it has taken it.
void ChangeLive(const CEffect& effect, std::u16string_view setting, float value);

class ApoTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_S_OK(m_system.Start()); }

    /// Whatever a test did, nothing of its effects may be left.
    void TearDown() override;

    HRESULT Create(CEffect& effect, const GUID& classId, CEndpoint& endpoint) const;

    /// Creates an effect and locks it, for stereo from an ordinary application unless other formats are given.
    HRESULT Open(CEffect& effect, const GUID& classId, CEndpoint& endpoint,
                 const MediaType& input = ApplicationFormat(0x3), const MediaType& output = Format(0x3)) const;

    CAudioSystem m_system;
    ComPtrT<CEndpoint> m_headphones = MakeComObject<CEndpoint>();
    ComPtrT<CEndpoint> m_microphone = MakeComObject<CEndpoint>(EndpointDescription{eCapture, Microphone});
};

} // namespace Testing
