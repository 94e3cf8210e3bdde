/*
 * Turns the format of a media type into one the effects can take, and the outcome into the answer
 * of a format query. ReadFormat fetches the format, NearestFloatFormat and MatchOpposite each
 * return an altered copy, and AnswerFormatQuery hands out the result. Nothing is kept between
 * calls.
 */
#include "apo/effects/formats.h"

#include "apo/module_lock.h"
#include "foundation/speakers.h"
#include "platform/com/media_type.h"

#include <algorithm>
#include <bit>

namespace OrvaneAPO {
namespace {

constexpr std::uint32_t kMaxChannels = 4096;
constexpr float kMinRateHz = 10;
constexpr float kMaxRateHz = 384000;

// Its code is in the DLL, which must stay for as long as the audio engine keeps the suggestion.
class CSuggestedType final : private CModuleLock, public Platform::CAudioMediaType {
public:
    using CAudioMediaType::CAudioMediaType;
};

} // namespace

HRESULT ReadFormat(IAudioMediaType& type, AudioFormat& format)
{
    RETURN_IF_COM_FAILED(type.GetUncompressedAudioFormat(&format));
    const WAVEFORMATEX* wave = type.GetAudioFormat();
    // Without a wave format the tag is 0, which is none of the three below, so the type is
    // declined.
    const std::uint16_t tag = wave ? wave->wFormatTag : 0;
    const bool isKnown = tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || tag == WAVE_FORMAT_EXTENSIBLE;
    return isKnown ? S_OK : APOERR_FORMAT_NOT_SUPPORTED;
}

AudioFormat NearestFloatFormat(AudioFormat format)
{
    format.guidFormatType = Platform::kSubFormatIeeeFloat;
    format.dwBytesPerSampleContainer = sizeof(float);
    format.dwValidBitsPerSample = 32;
    // A count of 0 becomes 1. The channel mask stays as it is even when the count changes.
    format.dwSamplesPerFrame = std::clamp(format.dwSamplesPerFrame, 1U, kMaxChannels);
    // In this order a NaN becomes the lowest rate.
    format.fFramesPerSecond = std::min(std::max(kMinRateHz, format.fFramesPerSecond), kMaxRateHz);
    return format;
}

AudioFormat MatchOpposite(AudioFormat format, const AudioFormat& opposite, std::uint32_t flags)
{
    if (flags & APO_FLAG_BITSPERSAMPLE_MUST_MATCH) {
        format.guidFormatType = opposite.guidFormatType;
        format.dwBytesPerSampleContainer = opposite.dwBytesPerSampleContainer;
        format.dwValidBitsPerSample = opposite.dwValidBitsPerSample;
    }
    if (flags & APO_FLAG_FRAMESPERSECOND_MUST_MATCH)
        format.fFramesPerSecond = opposite.fFramesPerSecond;

    // Compared through SpeakersOf, stereo without a mask equals stereo with kLayoutStereo. The
    // format then comes back untouched and does not turn into a needless suggestion.
    const bool sameLayout =
        format.dwSamplesPerFrame == opposite.dwSamplesPerFrame && SpeakersOf(format) == SpeakersOf(opposite);
    if ((flags & APO_FLAG_SAMPLESPERFRAME_MUST_MATCH) && !sameLayout) {
        format.dwSamplesPerFrame = opposite.dwSamplesPerFrame;
        format.dwChannelMask = SpeakersOf(opposite);
    }
    return format;
}

std::uint32_t SpeakersOf(const AudioFormat& format)
{
    using namespace Common;
    // Indexed by channel count: 6 channels without a mask give kLayout5Point1, 3 give 0, and 9 lie
    // past the end, so the format's own 0 is returned.
    constexpr std::uint32_t kUsualMasks[] = {0, kLayoutMono,   kLayoutStereo, 0, kLayoutQuad, 0, kLayout5Point1,
                                             0, kLayout7Point1};
    const bool isListed = format.dwSamplesPerFrame < std::size(kUsualMasks);
    return format.dwChannelMask == 0 && isListed ? kUsualMasks[format.dwSamplesPerFrame] : format.dwChannelMask;
}

bool MaskFitsChannels(const AudioFormat& format)
{
    // Mask 0x3 has two bits set, so it fits 2 channels but not 6.
    return format.dwChannelMask == 0 || std::cmp_equal(std::popcount(format.dwChannelMask), format.dwSamplesPerFrame);
}

HRESULT AnswerFormatQuery(HRESULT check, IAudioMediaType& requested, const AudioFormat& suggestion,
                          IAudioMediaType*& answer)
{
    // A failed check leaves `answer` as the caller set it.
    RETURN_IF_COM_FAILED(check);
    Platform::HandOut(check == S_OK ? &requested : new CSuggestedType(suggestion), &answer);
    return check;
}

} // namespace OrvaneAPO
