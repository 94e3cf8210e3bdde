/*
 * Describes the two effects as constants and writes such a description to the registry, or removes
 * it. Both directions build the key's path from the class id through KeyPath, so what RegisterApo
 * creates is what UnregisterApo deletes.
 */
#include "apo/registration/apo_registration.h"

#include "apo/identity.h"
#include "apo/registration/registrar.h"
#include "foundation/guid_text.h"
#include "foundation/registry_helper.h"

#include <algorithm>

namespace OrvaneAPO {
namespace {

using namespace Win32Helper::RegistryHelper;
using Common::GUID::GuidToString;

// `flags` are added to those that both effects share. MatchOpposite tests the same MUST_MATCH
// flags, so a change here also concerns the format checks.
constexpr APO_REG_PROPERTIES Describe(const GUID& classId, std::u16string_view name, std::uint32_t flags,
                                      const GUID& interfaceId)
{
    APO_REG_PROPERTIES properties{
        .clsid = classId,
        .Flags = APO_FLAG_INPLACE | APO_FLAG_FRAMESPERSECOND_MUST_MATCH | APO_FLAG_BITSPERSAMPLE_MUST_MATCH | flags,
        .u32MajorVersion = 2,
        .u32MinorVersion = 2,
        .u32MinInputConnections = 1,
        .u32MaxInputConnections = 1,
        .u32MinOutputConnections = 1,
        .u32MaxOutputConnections = 1,
        .u32MaxInstances = 0xFFFFFFFF,
        .u32NumAPOInterfaces = 1,
        .iidAPOInterfaceList = {interfaceId},
    };
    // The view brings no terminator; the zeros that the initialiser left in the rest of the array
    // end the name.
    std::ranges::copy(name, properties.szFriendlyName);
    std::ranges::copy(u"Copyright (c) Orvane", properties.szCopyrightInfo);
    return properties;
}

std::u16string KeyPath(const GUID& classId)
{
    return std::u16string(uR"(AudioEngine\AudioProcessingObjects\)") + GuidToString(classId).data();
}

Result WriteProperties(const CRegistryKey& key, const APO_REG_PROPERTIES& properties)
{
    RETURN_IF_FAILED(SetStringValue(key, u"FriendlyName", properties.szFriendlyName));
    RETURN_IF_FAILED(SetStringValue(key, u"Copyright", properties.szCopyrightInfo));
    // The names are the registry's value names and the loop stops at the first that cannot be
    // written.
    const std::pair<std::u16string_view, std::uint32_t> numbers[] = {
        {u"MajorVersion", properties.u32MajorVersion},
        {u"MinorVersion", properties.u32MinorVersion},
        {u"Flags", properties.Flags},
        {u"MinInputConnections", properties.u32MinInputConnections},
        {u"MaxInputConnections", properties.u32MaxInputConnections},
        {u"MinOutputConnections", properties.u32MinOutputConnections},
        {u"MaxOutputConnections", properties.u32MaxOutputConnections},
        {u"MaxInstances", properties.u32MaxInstances},
        {u"NumAPOInterfaces", properties.u32NumAPOInterfaces},
    };
    for (const auto& [name, value] : numbers)
        RETURN_IF_FAILED(SetDwValue(key, name, value));
    // Only the first interface is written, which agrees with the count of 1 that Describe sets. A
    // second one would need a value of its own.
    return SetGuidValue(key, u"APOInterface0", properties.iidAPOInterfaceList[0]);
}

} // namespace

// With constinit the descriptions are built at compile time, so they are ready before any dynamic
// initialiser runs, and a name too long for its array would not compile.
constinit const APO_REG_PROPERTIES kLfxProperties = Describe(kLfxClassId, u"DARUDODEVIRUD", 0, kLfxInterfaceId);
// Unlike the local effect, this one also asks for the same channel layout on both sides.
constinit const APO_REG_PROPERTIES kGfxProperties =
    Describe(kGfxClassId, u"CXPEAPOGFX", APO_FLAG_SAMPLESPERFRAME_MUST_MATCH, kGfxInterfaceId);

HRESULT RegisterApo(const APO_REG_PROPERTIES& properties)
{
    CRegistryKey key;
    const std::uint32_t error = CRegistryKey::ClassesRoot().CreateKey(KeyPath(properties.clsid), {}, key);
    RETURN_IF_COM_FAILED(HRESULT_FROM_WIN32(error));
    // A half-written key is taken away again. The caller gets E_FAIL whichever value failed, and
    // the outcome of the removal is not reported.
    if (Failed(WriteProperties(key, properties))) {
        UnregisterApo(properties.clsid);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT UnregisterApo(const GUID& classId)
{
    // A key that is already gone counts as deleted, so this can be repeated.
    return DeletionResult(CRegistryKey::ClassesRoot().DeleteTree(KeyPath(classId)));
}

} // namespace OrvaneAPO
