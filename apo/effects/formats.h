// The steps of a format check. Each brings a format closer to one that the effects take; a format that comes out
// as it went in is acceptable, and any other is the suggestion.
#pragma once

#include "platform/com/audio_processing.h"

namespace OrvaneAPO {

using AudioFormat = UNCOMPRESSEDAUDIOFORMAT;

/// Declines every tag but PCM, float and extensible.
HRESULT ReadFormat(IAudioMediaType& type, AudioFormat& format);

/// To 32-bit float, with 1 to 4096 channels at 10 to 384000 Hz.
AudioFormat NearestFloatFormat(AudioFormat format);

/// Takes the sample type, rate or channel layout of `opposite`, as far as the APO_FLAG_…_MUST_MATCH `flags` ask.
AudioFormat MatchOpposite(AudioFormat format, const AudioFormat& opposite, std::uint32_t flags);

/// The format's mask or, if it has none, the usual one for 1, 2, 4, 6 or 8 channels; else 0.
std::uint32_t SpeakersOf(const AudioFormat& format);

/// Whether the mask is absent or names as many speakers as there are channels. The engine goes by the mask alone,
/// and with any other would misread the buffers or overrun them.
bool MaskFitsChannels(const AudioFormat& format);

/// The answer of a format query: `requested` itself and S_OK, or after a `check` of S_FALSE a new type and that.
HRESULT AnswerFormatQuery(HRESULT check, IAudioMediaType& requested, const AudioFormat& suggestion,
                          IAudioMediaType*& answer);

} // namespace OrvaneAPO
