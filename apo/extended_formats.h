// Wave formats in which an application tells who it is: a WAVEFORMATEXTENSIBLE whose `cbSize` says which of the two
// it is, followed by a signature.
#pragma once

#include "platform/wave_format.h"

#include <array>

namespace OrvaneAPO {

/// Decides which processing a playback stream gets. Any other number counts as `Ordinary`.
enum class ApplicationKind : std::uint32_t { Ordinary = 0, Communication = 1, System = 2, AudioPro = 3 };

inline constexpr GUID kExtendedFormatSignature = Platform::MakeGuid(0xCF49A841, 0x9319, 0x46EE, 0x88A5, 0x0B6D69A4A426);

/// Terminated, unless it fills the array.
using ApplicationName = std::array<char16_t, 250>;

/// The name tells the kind: "Communication", "System", "AudioPro", or any other.
struct WaveFormatExtensible_PID {
    WAVEFORMATEXTENSIBLE wave;
    GUID signature;
    std::uint32_t processId;
    std::array<char16_t, 80> reserved;
    ApplicationName name;
};
static_assert(sizeof(WaveFormatExtensible_PID) == 720 && offsetof(WaveFormatExtensible_PID, name) == 220);

struct WaveFormatExtensibleApp {
    WAVEFORMATEXTENSIBLE wave;
    GUID signature;
    std::uint32_t processId;
    ApplicationName name;
    ApplicationKind kind;
};
static_assert(sizeof(WaveFormatExtensibleApp) == 564 && offsetof(WaveFormatExtensibleApp, kind) == 560);

/// The `cbSize` of one of the two.
template <class Format>
inline constexpr std::uint16_t kExtraBytes = sizeof(Format) - sizeof(WAVEFORMATEX);

} // namespace OrvaneAPO
