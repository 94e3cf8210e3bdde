/*
 * Opens the store of one device, given its form factor and GUID, and exports it as an Lsx file.
 * CreateInstance sets the caller's pointer only once the store is open, so a failure leaves that
 * pointer as it was. The form factor is held in memory, while the HWID is read from the key at
 * each call.
 */
#include "settings/device_settings.h"

#include "foundation/guid_text.h"
#include "settings/files/lsx_writer.h"

namespace OrvaneSettings {

Result COrvaneSettingsDeviceRegistry::CreateInstance(FormFactor formFactor, const GUID& id,
                                                     std::unique_ptr<AOrvaneSettingsBaseDevice>& device)
{
    std::u16string_view keyName;
    RETURN_IF_FAILED(FormFactorToKeyName(formFactor, keyName));
    return CatchOutOfMemory("OrvaneSettings::COrvaneSettingsDeviceRegistry::CreateInstance", [&] {
        auto opened = std::make_unique<COrvaneSettingsDeviceRegistry>();
        RETURN_IF_FAILED(opened->OpenStore(CRegistryName(u"%ls\\%ls", kDevicesKey, keyName), id));
        opened->m_formFactor = formFactor;
        device = std::move(opened);
        return Result::Ok;
    });
}

Result COrvaneSettingsDeviceRegistry::GetFormFactor(FormFactor& formFactor) const
{
    formFactor = m_formFactor;
    return Result::Ok;
}

Result COrvaneSettingsDeviceRegistry::GetHWID(std::span<char16_t> hardwareId) const
{
    return Registry::GetStringValue(m_key, kHardwareIdValue, hardwareId);
}

Result COrvaneSettingsDeviceRegistry::ExportDevice(const std::filesystem::path& path) const
{
    HardwareIdText hardwareId{};
    // Read before the writer is made, so a device whose HWID cannot be read, or does not fit the
    // buffer, leaves no file.
    RETURN_IF_FAILED(GetHWID(hardwareId));
    return CatchOutOfMemory("OrvaneSettings::COrvaneSettingsDeviceRegistry::ExportDevice", [&] {
        CLsxFileWriter writer;
        RETURN_IF_FAILED(writer.FillFromSettingsKey(m_storeKey, SettingSource::Device));
        RETURN_IF_FAILED(writer.WriteDataElement(Lsx::kId, Common::GUID::GuidToString(m_id).data()));
        RETURN_IF_FAILED(writer.WriteDataElement(Lsx::kHardwareId, hardwareId.data()));
        // Written as a decimal number and not as the key name, because the import parses this item
        // as an integer.
        RETURN_IF_FAILED(writer.WriteDataElement(Lsx::kFormFactor, CRegistryName(u"%d", m_formFactor)));
        return writer.WriteFile(path);
    });
}

} // namespace OrvaneSettings
