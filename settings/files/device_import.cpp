/*
 * Turns an Lsx file into a device key with its HWID and its store. ImportDevice first has the file
 * opened, its data items checked by ReadEntry and its settings section found; only then does it
 * open or create the form factor key, the device key below it and the store. The two pending keys
 * are marked complete at the very end, and any earlier return leaves them to undo what they
 * created.
 */
#include "settings/files/device_import.h"

#include "foundation/guid_text.h"
#include "foundation/log.h"
#include "settings/device_settings.h"
#include "settings/files/lsx_reader.h"

namespace OrvaneSettings {
namespace {

constexpr const char* kContext = "OrvaneSettings::CDeviceManagerRegistry::ImportDeviceFromFile";

// The checked identity of the device. Both key names come from conversions of parsed values, and
// only the hardware id is kept as the file has it.
struct DeviceEntry {
    std::u16string_view formFactorKey;
    Common::GUID::GuidText deviceKey;
    std::u16string hardwareId;
};

Result LogIfUnread(Result result, const char* item)
{
    if (Failed(result))
        Log(LogLevel::Trace, u"%SCannot read %S - error %d", kContext, item, result);
    return result;
}

Result ReadText(const CLsxFileReader& reader, const char* item, std::u16string& text)
{
    std::optional<std::u16string> value;
    RETURN_IF_FAILED(reader.ReadDataElement(item, value));
    // An item that is present but has no value is refused here, because the reader reports that
    // case as a success with nothing in it.
    if (!value)
        return ReportError(kContext, Result::InvalidParameter);
    text = std::move(*value);
    return Result::Ok;
}

Result ReadEntry(const CLsxFileReader& reader, DeviceEntry& entry)
{
    std::u16string idText;
    std::optional<std::int32_t> number;
    RETURN_IF_FAILED(LogIfUnread(ReadText(reader, Lsx::kId, idText), "ID"));
    RETURN_IF_FAILED(LogIfUnread(ReadText(reader, Lsx::kHardwareId, entry.hardwareId), "HWID"));
    // A device with a longer one could never be matched or exported.
    if (entry.hardwareId.size() >= std::tuple_size_v<HardwareIdText>)
        return LogIfUnread(ReportError(kContext, Result::InvalidParameter), "HWID");
    RETURN_IF_FAILED(LogIfUnread(reader.ReadDataElement(Lsx::kFormFactor, number), "Form factor"));

    // An item without a readable number becomes -1 and goes through the same conversion as any
    // other form factor, so there is one place that refuses it.
    const auto formFactor = static_cast<FormFactor>(number.value_or(-1));
    if (const Result result = FormFactorToKeyName(formFactor, entry.formFactorKey); Failed(result)) {
        Log(LogLevel::Trace, u"%SBad form Factor id '%d' - error %d", kContext, formFactor, result);
        return result;
    }

    // The file's own text must never become a path.
    GUID id{};
    RETURN_IF_FAILED(LogIfUnread(Common::GUID::StringToGuid(idText, id), "ID"));
    // The GUID is written out again from its parsed form, so different spellings of one GUID in
    // files lead to the same key.
    entry.deviceKey = Common::GUID::GuidToString(id);
    return Result::Ok;
}

Result OpenOrCreate(CPendingKey& key, const CRegistryKey& devicesKey, const DeviceEntry& entry)
{
    const Result result = key.OpenOrCreate();
    if (Failed(result)) {
        const CRegistryName path(u"%ls\\%ls", entry.formFactorKey, entry.deviceKey.data());
        CRegistryKey probe;
        // The failure alone does not say which step went wrong, so the key is probed: if it is not
        // there, creating it must have failed, otherwise opening it. This affects only the wording
        // of the log.
        const bool isMissing = devicesKey.OpenKey(path, probe) == Platform::kErrorFileNotFound;
        Log(LogLevel::Trace, u"%SCannot %S the registry key '%ls' in OrvaneSettings - error %d", kContext,
            isMissing ? "create" : "open", path, result);
    }
    return result;
}

} // namespace

Result ImportDevice(const std::filesystem::path& path, const CRegistryKey& devicesKey)
{
    CLsxFileReader reader;
    DeviceEntry entry{};
    RETURN_IF_FAILED(reader.OpenFile(path));
    RETURN_IF_FAILED(ReadEntry(reader, entry));
    // Must come before the first key is made, as a file without a settings section would otherwise
    // be found out only by FillSettingsKey, after the registry had been changed.
    RETURN_IF_FAILED(reader.CheckSettings());

    // Even an empty form factor key must not be left behind: its endpoints would lose their fall-back.
    CPendingKey formFactor(devicesKey, entry.formFactorKey);
    RETURN_IF_FAILED(OpenOrCreate(formFactor, devicesKey, entry));
    // Declared after the form factor key, so it is destroyed first, and a new child key is dealt
    // with before its parent.
    CPendingKey device(formFactor.Key(), entry.deviceKey.data());
    RETURN_IF_FAILED(OpenOrCreate(device, devicesKey, entry));

    CRegistryKey store;
    RETURN_IF_FAILED(Registry::SetStringValue(device.Key(), kHardwareIdValue, entry.hardwareId));
    RETURN_IF_FAILED(Registry::EnsureSubKey(device.Key(), kStoreKey, store));
    RETURN_IF_FAILED(reader.FillSettingsKey(store, SettingSource::Device));
    // Reached only when the HWID and all the settings have been stored.
    device.Complete();
    formFactor.Complete();
    return Result::Ok;
}

} // namespace OrvaneSettings
