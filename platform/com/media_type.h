// An audio format as an object, the form in which the audio engine and an APO exchange formats.
#pragma once

#include "platform/com/audio_processing.h"
#include "platform/com/com_object.h"

#include <span>
#include <vector>

namespace Platform {

class CAudioMediaType : public ComObjectT<IAudioMediaType> {
public:
    /// From the bytes of a WAVEFORMATEX and its extension. What `cbSize` announces beyond them reads as zeros.
    explicit CAudioMediaType(std::span<const std::byte> waveFormat);
    explicit CAudioMediaType(const UNCOMPRESSEDAUDIOFORMAT& format);

    HRESULT IsCompressedFormat(BOOL* isCompressed) override;
    HRESULT IsEqual(IAudioMediaType* other, std::uint32_t* flags) override;
    const WAVEFORMATEX* GetAudioFormat() override;
    HRESULT GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override;

private:
    std::vector<std::byte> m_bytes;
};

WAVEFORMATEXTENSIBLE ToWaveFormat(const UNCOMPRESSEDAUDIOFORMAT& format);

} // namespace Platform
