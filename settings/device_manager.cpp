/*
 * Loads the devices from the registry into lists by form factor and picks one of them by index,
 * GUID or hardware id. CreateInstance hands a manager over only once Load has gone through the
 * sub-keys of the devices key, and LoadFormFactor through those of one form factor. After that
 * nothing here changes the lists, and the pointers given out are to objects that they own.
 * Hardware ids are not kept: a search by one asks each candidate for its own, which is read from
 * the registry each time. An import uses the open devices key and leaves the lists alone.
 */
#include "settings/device_manager.h"

#include "foundation/guid_text.h"
#include "settings/files/device_import.h"

#include <algorithm>

namespace OrvaneSettings {
namespace {

constexpr std::string_view kFindContext = "OrvaneSettings::CDeviceManagerRegistry::FindDevice";

/// A bad entry is skipped, but exhausted memory says nothing about the entry.
Result OnlyOutOfMemory(Result result)
{
    return result == Result::OutOfMemory ? result : Result::Ok;
}

} // namespace

Result CDeviceManagerRegistry::CreateInstance(std::unique_ptr<CDeviceManagerRegistry>& manager)
{
    // Cleared first, so that after a failure the caller holds null and not an earlier manager.
    manager.reset();
    return CatchOutOfMemory("OrvaneSettings::CDeviceManagerRegistry::CreateInstance", [&] {
        auto loaded = std::make_unique<CDeviceManagerRegistry>();
        RETURN_IF_FAILED(loaded->Load());
        manager = std::move(loaded);
        return Result::Ok;
    });
}

Result CDeviceManagerRegistry::Load()
{
    std::vector<std::u16string> names;
    RETURN_IF_FAILED(OpenSettingsKey(kDevicesKey, m_devicesKey));
    RETURN_IF_FAILED(Registry::GetSubKeysInfo(m_devicesKey, names));
    for (const std::u16string& name : names) {
        FormFactor formFactor{};
        if (!Failed(KeyNameToFormFactor(name, formFactor)))
            RETURN_IF_FAILED(OnlyOutOfMemory(LoadFormFactor(name, formFactor)));
    }
    return Result::Ok;
}

Result CDeviceManagerRegistry::LoadFormFactor(std::u16string_view keyName, FormFactor formFactor)
{
    // This makes the map entry even if the key then fails to open or holds no usable device.
    // FindDevice falls back to the headphones only for a form factor without an entry, so an empty
    // list here gives NotFound instead.
    Devices& devices = m_devices[formFactor];
    CRegistryKey key;
    std::vector<std::u16string> names;
    RETURN_IF_FAILED(Registry::OpenSubKey(m_devicesKey, keyName, key));
    RETURN_IF_FAILED(Registry::GetSubKeysInfo(key, names));
    for (const std::u16string& name : names) {
        GUID id{};
        std::unique_ptr<AOrvaneSettingsBaseDevice> device;
        // A name that is no GUID leaves the device null, as does one that fails to open, and the
        // check below passes over both.
        if (!Failed(Common::GUID::StringToGuid(name, id)))
            RETURN_IF_FAILED(OnlyOutOfMemory(COrvaneSettingsDeviceRegistry::CreateInstance(formFactor, id, device)));
        if (device)
            devices.push_back(std::move(device));
    }
    return Result::Ok;
}

template <class Predicate>
AOrvaneSettingsBaseDevice* CDeviceManagerRegistry::FindFirst(Predicate predicate) const
{
    // The map's ascending keys, then the order of loading within each list, fix what an index
    // means for GetDevice.
    for (const auto& [formFactor, devices] : m_devices) {
        for (const auto& device : devices) {
            if (predicate(*device))
                return device.get();
        }
    }
    return nullptr;
}

std::size_t CDeviceManagerRegistry::GetCount() const
{
    std::size_t count = 0;
    for (const auto& [formFactor, devices] : m_devices)
        count += devices.size();
    return count;
}

Result CDeviceManagerRegistry::GetDevice(std::size_t index, AOrvaneSettingsBaseDevice*& device) const
{
    std::size_t position = 0;
    // Counts the candidates as they are visited: for index 2 the predicate sees positions 0, 1 and
    // 2 and stops at the third device. An index past the end matches nothing, which leaves null
    // and gives InvalidParameter.
    device = FindFirst([&](const AOrvaneSettingsBaseDevice& /*candidate*/) { return position++ == index; });
    return device ? Result::Ok
                  : ReportError("OrvaneSettings::CDeviceManagerRegistry::GetDevice", Result::InvalidParameter);
}

Result CDeviceManagerRegistry::FindDevice(const GUID& id, AOrvaneSettingsBaseDevice*& device) const
{
    device = FindFirst([&](const AOrvaneSettingsBaseDevice& candidate) {
        GUID candidateId{};
        return !Failed(candidate.GetId(candidateId)) && candidateId == id;
    });
    return device ? Result::Ok : ReportError(kFindContext, Result::NotFound);
}

Result CDeviceManagerRegistry::FindDevice(FormFactor formFactor, const char16_t* hardwareId,
                                          AOrvaneSettingsBaseDevice*& device) const
{
    device = nullptr;
    if (!hardwareId)
        return ReportError(kFindContext, Result::InvalidParameter);
    const auto entry = m_devices.find(m_devices.contains(formFactor) ? formFactor : FormFactor::Headphones);
    if (entry == m_devices.end())
        return ReportError(kFindContext, Result::CannotOpen);

    const std::u16string_view wanted = hardwareId;
    std::size_t bestLength = 0;
    for (const auto& candidate : entry->second) {
        HardwareIdText text{};
        if (Failed(candidate->GetHWID(text)))
            continue;
        const std::u16string_view pattern = text.data();
        // An empty pattern matches every endpoint, which makes its device the default of the form
        // factor.
        const bool matches = pattern.empty() || std::search(wanted.begin(), wanted.end(), pattern.begin(),
                                                            pattern.end(), IsSameLetter) != wanted.end();
        // The test for null lets an empty pattern win while nothing else has, since its length 0
        // is not above the initial 0. For "USB\VID_1234", the patterns "", "USB" and "VID_1234"
        // have the lengths 0, 3 and 8, so the last wins in whatever order they come. Of two with
        // equal lengths, the first stays.
        if (matches && (!device || pattern.size() > bestLength)) {
            device = candidate.get();
            bestLength = pattern.size();
        }
    }
    return device ? Result::Ok : ReportError(kFindContext, Result::NotFound);
}

Result CDeviceManagerRegistry::ImportDeviceFromFile(const std::filesystem::path& path) const
{
    return CatchOutOfMemory("OrvaneSettings::CDeviceManagerRegistry::ImportDeviceFromFile",
                            [&] { return ImportDevice(path, m_devicesKey); });
}

} // namespace OrvaneSettings
