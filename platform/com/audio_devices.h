// The multimedia device interfaces: endpoints, their collections, their enumerator and its notifications.
#pragma once

#include "platform/com/com.h"

#ifdef _WIN32
#include <mmdeviceapi.h>
#else
#include "platform/portable/audio_device_declarations.h"
#endif

namespace Platform {

inline constexpr GUID kDeviceEnumeratorClassId = MakeGuid(0xBCDE0395, 0xE52F, 0x467C, 0x8E3D, 0xC4579291692E);

inline constexpr GUID kAudioEndpointProperties = MakeGuid(0x1DA5D803, 0xD492, 0x4EDD, 0x8C23, 0xE0C0FFEE7F0E);

/// In an endpoint's property store: its `EndpointFormFactor`, and the hardware id as text.
inline constexpr PROPERTYKEY kFormFactorKey{kAudioEndpointProperties, 0};
inline constexpr PROPERTYKEY kHardwareIdKey{MakeGuid(0x233164C8, 0x1B2C, 0x4C7D, 0xBC68, 0xB671687A2567), 1};

/// In its system-effects store: not zero when the user has turned the endpoint's effects off.
inline constexpr PROPERTYKEY kDisableEffectsKey{kAudioEndpointProperties, 5};

} // namespace Platform
