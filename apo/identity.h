// The ids and names by which the audio engine and the companion application know the component.
#pragma once

#include "platform/com/com.h"

namespace OrvaneAPO {

using Platform::MakeGuid;

/// The local effect runs on each application's stream, the global effect on an endpoint's mix.
inline constexpr GUID kLfxClassId = MakeGuid(0xBDF92412, 0x5835, 0x11E4, 0x8ED6, 0x0800200C9A66);
inline constexpr GUID kGfxClassId = MakeGuid(0xBDF92413, 0x5835, 0x11E4, 0x8ED6, 0x0800200C9A66);

/// `IXPEAPOLFX` and `IXPEAPOGFX` of the type library, which add no method to `IUnknown`.
inline constexpr GUID kLfxInterfaceId = MakeGuid(0x658A4077, 0xB277, 0x4D14, 0x97E1, 0x0356044D8110);
inline constexpr GUID kGfxInterfaceId = MakeGuid(0x658A4078, 0xB277, 0x4D14, 0x97E1, 0x0356044D8110);

/// What `GetEffectsList` answers.
inline constexpr GUID kRenderEffectId = MakeGuid(0x96E02FEA, 0xAA68, 0x4F92, 0xAE1C, 0xF2E60ED3CE53);
inline constexpr GUID kCaptureEffectId = MakeGuid(0x96E02FEB, 0xAA68, 0x4F92, 0xAE1C, 0xF2E60ED3CE53);
inline constexpr GUID kGlobalEffectId = MakeGuid(0x6F64ADCD, 0x8211, 0x11E2, 0x8C70, 0x2C27D7F001FA);

/// In an endpoint's system-effects store: a device kind that stands in place of its form factor.
inline constexpr PROPERTYKEY kFormFactorOverrideKey{MakeGuid(0xBE8DB2AA, 0x0E62, 0x4E79, 0x8279, 0x992034E0308B), 0};

/// There too: not zero when what is behind an S/PDIF endpoint is a pair of hi-fi headphones.
inline constexpr PROPERTYKEY kSpdifHeadphonesKey{MakeGuid(0x3BA0CD54, 0x830F, 0x4551, 0xA6EB, 0xF3EAB68E3700), 4};

/// Under HKEY_LOCAL_MACHINE: the version stamp, and what the companion tells of the current application.
inline constexpr const char16_t* kValidationDataPath = uR"(Software\Orvane\ORVANEV2_2.0.0\ValidationData)";
inline constexpr const char16_t* kAudioApplicationPath = uR"(Software\Orvane\ORVANEV2_2.0.0\AudioApplication)";

} // namespace OrvaneAPO
