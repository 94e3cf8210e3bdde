// The system's descriptions of an audio stream: WAVEFORMATEX, WAVEFORMATEXTENSIBLE, their tags and sub-formats.
#pragma once

#include "platform/guid.h"

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#include <mmreg.h>
#else
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize; ///< how many more bytes follow
};

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        std::uint16_t wValidBitsPerSample;
    } Samples;
    std::uint32_t dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)
#endif

static_assert(sizeof(WAVEFORMATEX) == 18 && offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40 && offsetof(WAVEFORMATEXTENSIBLE, dwChannelMask) == 20 &&
              offsetof(WAVEFORMATEXTENSIBLE, SubFormat) == 24);

namespace Platform {

/// The `cbSize` of a WAVEFORMATEXTENSIBLE.
inline constexpr std::uint16_t kExtensibleExtraBytes = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);

// KSDATAFORMAT_SUBTYPE_PCM and KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, as constants that need no import library.
inline constexpr GUID kSubFormatPcm{1, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID kSubFormatIeeeFloat{3, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

} // namespace Platform
