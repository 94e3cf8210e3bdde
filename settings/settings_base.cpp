/*
 * Gives the optional operations a default refusal: the queries answer `InvalidOperation`, export
 * and import `NotImplemented`, and the output arguments stay untouched. A derived class overrides
 * what it can answer, as `COrvaneSettingsStreamRegistry` does with the GUID queries.
 */
#include "settings/settings_base.h"

namespace OrvaneSettings {

Result AOrvaneSettingsBase::GetApplicationGUID(GUID& /*id*/) const
{
    return Report("GetApplicationGUID", Result::InvalidOperation);
}

Result AOrvaneSettingsBase::GetProfileGUID(GUID& /*id*/) const
{
    return Report("GetProfileGUID", Result::InvalidOperation);
}

Result AOrvaneSettingsBase::GetDeviceGUID(GUID& /*id*/) const
{
    return Report("GetDeviceGUID", Result::InvalidOperation);
}

Result AOrvaneSettingsBase::GetSettingsList(std::span<SettingId> /*ids*/, std::size_t& /*count*/) const
{
    return Report("GetSettingsList", Result::InvalidOperation);
}

Result AOrvaneSettingsBase::GetSetting(std::size_t /*index*/, SettingId& /*id*/) const
{
    return Report("GetSetting", Result::InvalidOperation);
}

Result AOrvaneSettingsBase::IsSettingPresent(SettingId /*id*/, bool& /*present*/) const
{
    return Report("IsSettingPresent", Result::InvalidOperation);
}

Result AOrvaneSettingsBase::ExportSettings(const std::filesystem::path& /*path*/) const
{
    return ReportError("AOrvaneSettingsBase::ExportSettings", Result::NotImplemented);
}

Result AOrvaneSettingsBase::ImportSettings(const std::filesystem::path& /*path*/)
{
    return ReportError("AOrvaneSettingsBase::ImportSettings", Result::NotImplemented);
}

// Builds a context such as `OrvaneSettings::COrvaneSettingsStreamRegistry::Apply`, so that a
// failure in an inherited default names the object's real class. `ClassName` is pure virtual here,
// so this must not be called from the base's constructor or destructor.
Result AOrvaneSettingsBase::Report(const char* operation, Result code) const
{
    std::array<char, 128> context{};
    Common::FormatNarrow(context, "OrvaneSettings::%s::%s", ClassName(), operation);
    return ReportError(context.data(), code);
}

} // namespace OrvaneSettings
