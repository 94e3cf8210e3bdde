// The binary interface between the Windows audio engine and an audio processing object (APO). MinGW declares
// next to nothing of it, so both builds use these declarations; the order of methods and members is Windows'.
#pragma once

#include "platform/com/audio_devices.h"
#include "platform/wave_format.h"

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <audioapotypes.h>
#else
// The fixed 32-bit type keeps the flags at four bytes within the structure below. A silent buffer
// is to be taken as zeros, whatever its memory holds.
enum APO_BUFFER_FLAGS : std::int32_t { BUFFER_INVALID, BUFFER_VALID, BUFFER_SILENT };

struct APO_CONNECTION_PROPERTY {
    // An address kept as an integer; it has to be cast to a sample pointer before use.
    std::uintptr_t pBuffer;
    std::uint32_t u32ValidFrameCount;
    APO_BUFFER_FLAGS u32BufferFlags;
    std::uint32_t u32Signature;
};
#endif
// Checked for the Windows headers and the declarations above alike. The members take 20 bytes, and
// the 8-byte alignment of the address rounds them up to 24. With 4-byte pointers this would fail,
// so the layout is for 64-bit builds.
static_assert(sizeof(APO_CONNECTION_PROPERTY) == 24 && offsetof(APO_CONNECTION_PROPERTY, u32BufferFlags) == 12);

// The top bit marks these as failures for `FAILED`. The cast is needed because the literals do not
// fit a signed 32-bit value as positive numbers.
inline constexpr auto APOERR_ALREADY_INITIALIZED = static_cast<HRESULT>(0x887D0001);
inline constexpr auto APOERR_NOT_INITIALIZED = static_cast<HRESULT>(0x887D0002);
// `CRunningEffect::Open` treats this one as a declined format, not as a breakdown.
inline constexpr auto APOERR_FORMAT_NOT_SUPPORTED = static_cast<HRESULT>(0x887D0003);
inline constexpr auto APOERR_INVALID_APO_CLSID = static_cast<HRESULT>(0x887D0004);
inline constexpr auto APOERR_BUFFERS_OVERLAP = static_cast<HRESULT>(0x887D0005);
inline constexpr auto APOERR_ALREADY_UNLOCKED = static_cast<HRESULT>(0x887D0006);
inline constexpr auto APOERR_NUM_CONNECTIONS_INVALID = static_cast<HRESULT>(0x887D0007);
inline constexpr auto APOERR_INVALID_OUTPUT_MAXFRAMECOUNT = static_cast<HRESULT>(0x887D0008);
inline constexpr auto APOERR_INVALID_CONNECTION_FORMAT = static_cast<HRESULT>(0x887D0009);
inline constexpr auto APOERR_APO_LOCKED = static_cast<HRESULT>(0x887D000A);

// Describes PCM or float audio without the variable tail of a wave format. All members are
// 4-aligned, so there is no padding: 16 bytes of GUID and five fields of 4 make 36.
struct UNCOMPRESSEDAUDIOFORMAT {
    GUID guidFormatType;
    // The number of channels, since a frame holds one sample for each.
    std::uint32_t dwSamplesPerFrame;
    // The container is counted in bytes and the valid part in bits: 24-bit samples in 32-bit slots
    // are 4 and 24.
    std::uint32_t dwBytesPerSampleContainer;
    std::uint32_t dwValidBitsPerSample;
    float fFramesPerSecond;
    std::uint32_t dwChannelMask;

    // Compares every member, the rate exactly and the mask too, so equal channel counts with
    // different layouts are unequal. Being non-virtual, it adds nothing to the size.
    bool operator==(const UNCOMPRESSEDAUDIOFORMAT&) const = default;
};
static_assert(sizeof(UNCOMPRESSEDAUDIOFORMAT) == 36 && offsetof(UNCOMPRESSEDAUDIOFORMAT, fFramesPerSecond) == 28);

// Bits that `IsEqual` combines in its flags, one for each aspect that matches; all three together
// make 14.
inline constexpr std::uint32_t AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES = 2;
inline constexpr std::uint32_t AUDIOMEDIATYPE_EQUAL_FORMAT_DATA = 4;
inline constexpr std::uint32_t AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA = 8;

// Calls go by position in the virtual table: the three methods of `IUnknown`, then these four.
// Reordering or inserting one would send callers to the wrong method, and the same holds for the
// interfaces below.
struct IAudioMediaType : IUnknown {
    virtual HRESULT IsCompressedFormat(BOOL* isCompressed) = 0;
    virtual HRESULT IsEqual(IAudioMediaType* other, std::uint32_t* flags) = 0;
    // The pointer belongs to the media type object: it is not to be freed, and is good only while
    // that object lives.
    virtual const WAVEFORMATEX* GetAudioFormat() = 0;
    virtual HRESULT GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) = 0;
};

enum APO_CONNECTION_BUFFER_TYPE : std::int32_t {
    APO_CONNECTION_BUFFER_TYPE_ALLOCATED,
    APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
    APO_CONNECTION_BUFFER_TYPE_DEPENDANT,
};

// Describes a connection when the object is locked, whereas `APO_CONNECTION_PROPERTY` accompanies
// each processing call. Padding after `Type` and after `u32MaxFrameCount` puts the two addresses
// at offsets 8 and 24.
struct APO_CONNECTION_DESCRIPTOR {
    APO_CONNECTION_BUFFER_TYPE Type;
    std::uintptr_t pBuffer;
    // The upper limit for the frames of a single call; `CRunningEffect::Open` passes its period
    // length to `Lock` for this kind of agreement.
    std::uint32_t u32MaxFrameCount;
    IAudioMediaType* pFormat;
    std::uint32_t u32Signature;
};
static_assert(sizeof(APO_CONNECTION_DESCRIPTOR) == 40 && offsetof(APO_CONNECTION_DESCRIPTOR, u32MaxFrameCount) == 16 &&
              offsetof(APO_CONNECTION_DESCRIPTOR, pFormat) == 24);

// Bits for `Flags` below. The three that demand a match add up to 14, and 15 allows processing in
// place as well.
inline constexpr std::uint32_t APO_FLAG_INPLACE = 1;
inline constexpr std::uint32_t APO_FLAG_SAMPLESPERFRAME_MUST_MATCH = 2;
inline constexpr std::uint32_t APO_FLAG_FRAMESPERSECOND_MUST_MATCH = 4;
inline constexpr std::uint32_t APO_FLAG_BITSPERSAMPLE_MUST_MATCH = 8;

struct APO_REG_PROPERTIES {
    GUID clsid;
    std::uint32_t Flags;
    // `char16_t` is two bytes on every platform here, as Windows' own wide characters are;
    // `wchar_t` is often four elsewhere and would break the offsets checked below.
    char16_t szFriendlyName[256];
    char16_t szCopyrightInfo[256];
    std::uint32_t u32MajorVersion;
    std::uint32_t u32MinorVersion;
    std::uint32_t u32MinInputConnections;
    std::uint32_t u32MaxInputConnections;
    std::uint32_t u32MinOutputConnections;
    std::uint32_t u32MaxOutputConnections;
    std::uint32_t u32MaxInstances;
    std::uint32_t u32NumAPOInterfaces;
    // The last member stands for a list of `u32NumAPOInterfaces` entries. Each one beyond the
    // first needs 16 bytes past the structure: three interfaces take 1092 + 32 = 1124 bytes.
    GUID iidAPOInterfaceList[1];
};
static_assert(sizeof(APO_REG_PROPERTIES) == 1092 && offsetof(APO_REG_PROPERTIES, u32MajorVersion) == 1044 &&
              offsetof(APO_REG_PROPERTIES, iidAPOInterfaceList) == 1076);

// The data for `Initialize`. `cbSize` tells the receiver which structure it was given, 56 bytes
// for this one and 88 for the next, so it must be checked before any later member is read.
struct APOInitSystemEffects {
    std::uint32_t cbSize;
    GUID clsid;
    IPropertyStore* pAPOEndpointProperties;
    IPropertyStore* pAPOSystemEffectsProperties;
    void* pReserved;
    IMMDeviceCollection* pDeviceCollection;
};
static_assert(sizeof(APOInitSystemEffects) == 56 && offsetof(APOInitSystemEffects, pAPOEndpointProperties) == 24 &&
              offsetof(APOInitSystemEffects, pDeviceCollection) == 48);

struct APOInitSystemEffects2 {
    // Comes first, so that the start of the longer structure can be read as the shorter one.
    APOInitSystemEffects common;
    std::uint32_t nSoftwareIoDeviceInCollection;
    std::uint32_t nSoftwareIoConnectorIndex;
    GUID AudioProcessingMode;
    BOOL InitializeForDiscoveryOnly;
};
static_assert(sizeof(APOInitSystemEffects2) == 88 && offsetof(APOInitSystemEffects2, AudioProcessingMode) == 64);

struct IAudioProcessingObject : IUnknown {
    virtual HRESULT Reset() = 0;
    // In units of 100 ns: 10 ms is 100000.
    virtual HRESULT GetLatency(std::int64_t* hundredsOfNanoseconds) = 0;
    virtual HRESULT GetRegistrationProperties(APO_REG_PROPERTIES** properties) = 0;
    virtual HRESULT Initialize(std::uint32_t size, BYTE* data) = 0;
    // There are three answers: `S_OK` accepts the format, `S_FALSE` offers another through
    // `supported`, and an error declines. A test with `FAILED` alone would take the second for
    // acceptance.
    virtual HRESULT IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                           IAudioMediaType** supported) = 0;
    virtual HRESULT IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                            IAudioMediaType** supported) = 0;
    virtual HRESULT GetInputChannelCount(std::uint32_t* count) = 0;
};

struct IAudioProcessingObjectConfiguration : IUnknown {
    // Has to succeed before `APOProcess` is called, and is where formats and buffer sizes are
    // settled. Both arrays hold pointers to descriptors, not the descriptors themselves.
    virtual HRESULT LockForProcess(std::uint32_t inputCount, APO_CONNECTION_DESCRIPTOR** inputs,
                                   std::uint32_t outputCount, APO_CONNECTION_DESCRIPTOR** outputs) = 0;
    virtual HRESULT UnlockForProcess() = 0;
};

struct IAudioProcessingObjectRT : IUnknown {
    // Returns nothing, so a failure cannot be reported from here; what can go wrong has to be
    // ruled out when locking. It runs on the engine's real-time thread, where blocking or
    // allocating can cause dropouts.
    virtual void APOProcess(std::uint32_t inputCount, APO_CONNECTION_PROPERTY** inputs, std::uint32_t outputCount,
                            APO_CONNECTION_PROPERTY** outputs) = 0;
    virtual std::uint32_t CalcInputFrames(std::uint32_t outputFrames) = 0;
    virtual std::uint32_t CalcOutputFrames(std::uint32_t inputFrames) = 0;
};

// Adds no methods: that an object answers to this interface's id is the whole message.
struct IAudioSystemEffects : IUnknown {};

struct IAudioSystemEffects2 : IAudioSystemEffects {
    using Extends = IAudioSystemEffects;

    // The callee allocates the array and the caller frees it with `CoTaskMemFree`.
    virtual HRESULT GetEffectsList(GUID** effectIds, std::uint32_t* count, HANDLE changeEvent) = 0;
};

namespace Platform {

// Values for `AudioProcessingMode` in `APOInitSystemEffects2`.
inline constexpr GUID kDefaultProcessingMode = MakeGuid(0xC18E2F7E, 0x933D, 0x4965, 0xB7D1, 0x1EEF228D2AF3);
inline constexpr GUID kRawProcessingMode = MakeGuid(0x9E90EA20, 0xB493, 0x4FD1, 0xA1A8, 0x7E1361A956CF);

// These ids are fixed by Windows. `QueryInterface` compares them whole, so one wrong digit makes
// an interface impossible to find, though everything still compiles.
template <>
inline constexpr GUID kInterfaceId<IAudioMediaType> = MakeGuid(0x4E997F73, 0xB71F, 0x4798, 0x873B, 0xED7DFCF15B4D);
template <>
inline constexpr GUID kInterfaceId<IAudioProcessingObject> = MakeGuid(0xFD7F2B29, 0x24D0, 0x4B5C, 0xB177,
                                                                      0x592C39F9CA10);
template <>
inline constexpr GUID kInterfaceId<IAudioProcessingObjectConfiguration> = MakeGuid(0x0E5ED805, 0xABA6, 0x49C3, 0x8F9A,
                                                                                   0x2B8C889C4FA8);
template <>
inline constexpr GUID kInterfaceId<IAudioProcessingObjectRT> = MakeGuid(0x9E1D6A6D, 0xDDBC, 0x4E95, 0xA4C7,
                                                                        0xAD64BA37846C);
template <>
inline constexpr GUID kInterfaceId<IAudioSystemEffects> = MakeGuid(0x5FA00F27, 0xADD6, 0x499A, 0x8A9D, 0x6B98521FA75B);
template <>
inline constexpr GUID kInterfaceId<IAudioSystemEffects2> = MakeGuid(0xBAFE99D2, 0x7436, 0x44CE, 0x9E0E, 0x4D89AFBFFF56);

} // namespace Platform
