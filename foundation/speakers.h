// The bits of a channel mask, and the common speaker layouts. Channels are interleaved in the order of their bits.
// Apart from wave_format.h, so that signal code can name speakers without the system's headers.
#pragma once

#include <cstdint>

namespace Common {

// clang-format off
inline constexpr std::uint64_t kSpeakerFrontLeft          = 0x001;
inline constexpr std::uint64_t kSpeakerFrontRight         = 0x002;
inline constexpr std::uint64_t kSpeakerFrontCenter        = 0x004;
inline constexpr std::uint64_t kSpeakerLowFrequency       = 0x008;
inline constexpr std::uint64_t kSpeakerBackLeft           = 0x010;
inline constexpr std::uint64_t kSpeakerBackRight          = 0x020;
inline constexpr std::uint64_t kSpeakerBackCenter         = 0x100;
inline constexpr std::uint64_t kSpeakerSideLeft           = 0x200;
inline constexpr std::uint64_t kSpeakerSideRight          = 0x400;

inline constexpr std::uint64_t kSpeakersBack = kSpeakerBackLeft | kSpeakerBackRight;
inline constexpr std::uint64_t kSpeakersSide = kSpeakerSideLeft | kSpeakerSideRight;

inline constexpr std::uint64_t kLayoutMono        = kSpeakerFrontCenter;
inline constexpr std::uint64_t kLayoutStereo      = kSpeakerFrontLeft | kSpeakerFrontRight;
inline constexpr std::uint64_t kLayoutQuad        = kLayoutStereo | kSpeakersBack;
inline constexpr std::uint64_t kLayout3Point1     = kLayoutStereo | kSpeakerFrontCenter | kSpeakerLowFrequency;
inline constexpr std::uint64_t kLayout5Point1     = kLayout3Point1 | kSpeakersBack;
inline constexpr std::uint64_t kLayout5Point1Side = kLayout3Point1 | kSpeakersSide;
inline constexpr std::uint64_t kLayout7Point1     = kLayout3Point1 | kSpeakersBack | kSpeakersSide;
// clang-format on

} // namespace Common
