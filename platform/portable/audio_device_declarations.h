// The multimedia device interfaces, for systems that have none. Include platform/com/audio_devices.h instead of this.
#pragma once

#include "platform/portable/com_declarations.h"

// The order sets the numbers, here 0 to 2, so new names may not go in between.
enum EDataFlow : std::int32_t { eRender, eCapture, eAll };
enum ERole : std::int32_t { eConsole, eMultimedia, eCommunications };

// Counted from 0 in the order of the Windows header: Speakers is 1, Headphones 3,
// UnknownFormFactor 10. These numbers may be met as plain integers, so the order must stay.
enum EndpointFormFactor : std::int32_t {
    RemoteNetworkDevice,
    Speakers,
    LineLevel,
    Headphones,
    Microphone,
    Headset,
    Handset,
    UnknownDigitalPassthrough,
    SPDIF,
    DigitalAudioDisplayDevice,
    UnknownFormFactor,
};

// One bit of a state mask, as EnumAudioEndpoints takes it.
inline constexpr DWORD DEVICE_STATE_ACTIVE = 1;

struct IMMDevice : IUnknown {
    virtual HRESULT Activate(const GUID& interfaceId, DWORD context, PROPVARIANT* parameters, void** object) = 0;
    virtual HRESULT OpenPropertyStore(DWORD access, IPropertyStore** properties) = 0;
    // The text is task memory that the caller frees, for which TaskMemory is the fitting owner.
    virtual HRESULT GetId(WCHAR** id) = 0;
    virtual HRESULT GetState(DWORD* state) = 0;
};

// Reached by QueryInterface on a device, as with ComPtrT's As.
struct IMMEndpoint : IUnknown {
    virtual HRESULT GetDataFlow(EDataFlow* flow) = 0;
};

struct IMMDeviceCollection : IUnknown {
    virtual HRESULT GetCount(UINT* count) = 0;
    // Indices run from 0 to one less than the count.
    virtual HRESULT Item(UINT index, IMMDevice** device) = 0;
};

struct IMMNotificationClient : IUnknown {
    virtual HRESULT OnDeviceStateChanged(const WCHAR* deviceId, DWORD state) = 0;
    virtual HRESULT OnDeviceAdded(const WCHAR* deviceId) = 0;
    virtual HRESULT OnDeviceRemoved(const WCHAR* deviceId) = 0;
    // The id is null when no device is left for that role.
    virtual HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, const WCHAR* deviceId) = 0;
    virtual HRESULT OnPropertyValueChanged(const WCHAR* deviceId, PROPERTYKEY key) = 0;
};

struct IMMDeviceEnumerator : IUnknown {
    virtual HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) = 0;
    virtual HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) = 0;
    virtual HRESULT GetDevice(const WCHAR* deviceId, IMMDevice** device) = 0;
    // The same client pointer serves to unregister; the client must stay alive until then.
    virtual HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
    virtual HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
};

namespace Platform {

// Without these specialisations, As and CreateComInstance would not compile for the interfaces.
// The last two groups fill Data4 from the highest byte down: 0x81F1 and 0xB948E807363F become 81
// F1 B9 48 E8 07 36 3F.
template <>
inline constexpr GUID kInterfaceId<IMMDevice> = MakeGuid(0xD666063F, 0x1587, 0x4E43, 0x81F1, 0xB948E807363F);
template <>
inline constexpr GUID kInterfaceId<IMMEndpoint> = MakeGuid(0x1BE09788, 0x6894, 0x4089, 0x8586, 0x9A2A6C265AC5);
template <>
inline constexpr GUID kInterfaceId<IMMDeviceCollection> = MakeGuid(0x0BD7A1BE, 0x7A1A, 0x44DB, 0x8397, 0xCC5392387B5E);
template <>
inline constexpr GUID kInterfaceId<IMMNotificationClient> = MakeGuid(0x7991EEC9, 0x7E89, 0x4D85, 0x8390,
                                                                     0x6C703CEC60C0);
template <>
inline constexpr GUID kInterfaceId<IMMDeviceEnumerator> = MakeGuid(0xA95664D2, 0x9614, 0x4F35, 0xA746, 0xDE8DB63617E6);

} // namespace Platform
