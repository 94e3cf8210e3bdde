/*
 * Creates the fixed registry keys and their default values. `CreateSettingsRegistryTree` makes the
 * root and passes it to the steps for the branches, whose results `FirstFailure` reduces to one.
 * Their order matters: `CreateApplications` reads the default profile id that `CreateProfiles` has
 * stored. Inside a helper, a key that cannot be made ends the work, while a failure wrapped in
 * `Ignore` does not.
 */
#include "settings/tree_creation.h"

#include "foundation/guid_text.h"
#include "settings/catalogue.h"
#include "settings/form_factor.h"
#include "settings/registry/key_layout.h"

namespace OrvaneSettings {
namespace {

constexpr GUID kNullGuid{};

Result Ensure(const CRegistryKey& parent, std::u16string_view name)
{
    CRegistryKey key;
    return Registry::EnsureSubKey(parent, name, key);
}

// One level at a time, so that each key gets the shared security descriptor.
Result CreateGlobalControl(const CRegistryKey& root)
{
    // For a path `A\B` this makes `A`, and the next line `A\B`. Only the first backslash is looked
    // for, so a third level would need a step of its own.
    RETURN_IF_FAILED(Ensure(root, kGlobalStoreKey.substr(0, kGlobalStoreKey.find(u'\\'))));
    return Ensure(root, kGlobalStoreKey);
}

Result CreateDefaultProfile(const CRegistryKey& profiles)
{
    CRegistryKey profile;
    RETURN_IF_FAILED(Registry::EnsureSubKey(profiles, Common::GUID::GuidToString(kNullGuid).data(), profile));
    Ignore(Registry::SetStringValue(profile, kNameValue, kDefaultName));
    Ignore(Registry::SetDwValue(profile, kCanBeDeletedValue, 0));
    Ignore(Registry::SetDwValue(profile, kCanBeModifiedValue, 1));
    Ignore(Registry::SetDwValue(profile, kCanBeResetValue, 1));
    RETURN_IF_FAILED(Ensure(profile, kStoreKey));
    return Ensure(profile, kResetStoreKey);
}

// Prefers the profile with the null GUID, and takes the first one listed if that cannot be opened.
// `firstName` starts uninitialised and is read only after `GetSubKeyName` has succeeded. Without
// any profile the result stays null.
GUID ChooseDefaultProfile(const CRegistryKey& profiles)
{
    GUID id = kNullGuid;
    CRegistryKey profile;
    std::array<char16_t, Platform::kKeyNameBufferSize> firstName;
    if (Failed(Registry::OpenSubKey(profiles, Common::GUID::GuidToString(kNullGuid).data(), profile)) &&
        !Failed(Registry::GetSubKeyName(profiles, 0, firstName)))
        Ignore(Common::GUID::StringToGuid(firstName.data(), id));
    return id;
}

Result CreateProfiles(const CRegistryKey& root)
{
    CRegistryKey profiles;
    std::vector<std::u16string> names;
    RETURN_IF_FAILED(Registry::EnsureSubKey(root, kProfilesKey, profiles));
    RETURN_IF_FAILED(Registry::GetSubKeysInfo(profiles, names));
    // The default profile is added only to an empty list; a tree that has profiles keeps them as
    // they are.
    if (names.empty())
        RETURN_IF_FAILED(CreateDefaultProfile(profiles));

    GUID id{};
    bool missing = false;
    // `missing` tells a value that was never stored from a failed read, which returns at once. A
    // default that is already stored stays.
    RETURN_IF_FAILED(Registry::GetGuidValue(profiles, kDefaultProfileIdValue, id, missing));
    return missing ? Registry::SetGuidValue(profiles, kDefaultProfileIdValue, ChooseDefaultProfile(profiles))
                   : Result::Ok;
}

Result CreateDefaultApplication(const CRegistryKey& applications)
{
    CRegistryKey application;
    RETURN_IF_FAILED(Registry::EnsureSubKey(applications, kDefaultName, application));
    Ignore(Registry::SetStringValue(application, kNameValue, kDefaultName));
    Ignore(Registry::SetStringValue(application, kExeFullPathValue, kDefaultName));
    Ignore(Registry::SetDwValue(application, kVisibilityValue, 1));

    CRegistryKey profiles;
    GUID profileId{};
    GUID applicationId{};
    // Both ids are at hand before either is written, so a failure in these three steps leaves the
    // two values untouched.
    RETURN_IF_FAILED(OpenSettingsKey(kProfilesKey, profiles));
    RETURN_IF_FAILED(Registry::GetGuidValue(profiles, kDefaultProfileIdValue, profileId));
    RETURN_IF_FAILED(CreateId(applicationId));
    Ignore(Registry::SetGuidValue(application, kProfileIdValue, profileId));
    Ignore(Registry::SetGuidValue(application, kAppIdValue, applicationId));
    return Ensure(application, kStoreKey);
}

Result CreateApplications(const CRegistryKey& root)
{
    CRegistryKey applications;
    RETURN_IF_FAILED(Registry::EnsureSubKey(root, kApplicationsKey, applications));
    Ignore(CreateDefaultApplication(applications));
    return Result::Ok;
}

Result CreateDefaultDevice(const CRegistryKey& devices, FormFactor formFactor, std::optional<std::uint32_t> databaseId)
{
    // The GUID of a default device is the number of its form factor.
    GUID id{};
    // This is the last byte of the GUID, shown as its last two hex digits: a form factor of value
    // 3 gives a GUID that ends in `000000000003`.
    id.Data4[7] = static_cast<std::uint8_t>(formFactor);

    std::u16string_view keyName;
    CRegistryKey kind;
    CRegistryKey device;
    CRegistryKey store;
    RETURN_IF_FAILED(FormFactorToKeyName(formFactor, keyName));
    RETURN_IF_FAILED(Registry::EnsureSubKey(devices, keyName, kind));
    RETURN_IF_FAILED(Registry::EnsureSubKey(kind, Common::GUID::GuidToString(id).data(), device));
    Ignore(Registry::SetStringValue(device, kHardwareIdValue, u""));
    RETURN_IF_FAILED(Registry::EnsureSubKey(device, kStoreKey, store));
    // The optional keeps the id 0, which is written, apart from no id, which leaves the value out.
    if (databaseId)
        Ignore(Registry::SetDwValue(store, Describe(kOvSet_Device3DDatabaseId).name, *databaseId));
    return Result::Ok;
}

Result CreateDevices(const CRegistryKey& root)
{
    CRegistryKey devices;
    RETURN_IF_FAILED(Registry::EnsureSubKey(root, kDevicesKey, devices));
    return FirstFailure({CreateDefaultDevice(devices, FormFactor::Headphones, 0),
                         CreateDefaultDevice(devices, FormFactor::Speakers, 1),
                         CreateDefaultDevice(devices, FormFactor::Microphone, std::nullopt)});
}

} // namespace

Result CreateSettingsRegistryTree()
{
    CRegistryKey root;
    RETURN_IF_FAILED(CreateSettingsKey(u"", root));
    // The elements of a braced list are evaluated from left to right, and all before the call. So
    // a failed branch does not stop the later ones, and profiles are ready before applications.
    return FirstFailure({CreateGlobalControl(root), CreateProfiles(root), CreateApplications(root),
                         Ensure(root, kStreamsKey), Ensure(root, kEqPresetsKey), Ensure(root, kNotificationClientsKey),
                         CreateDevices(root)});
}

} // namespace OrvaneSettings
