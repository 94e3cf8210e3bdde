/*
 * Opens, copies, resets, imports and exports one profile, which lies in the registry as a key with
 * a store of current settings and, optionally, one to reset to. `Open` must come first; it also
 * loads the equaliser presets that the preset methods search. Settings flow from the reset store
 * to the current one in `Reset`, from the current store to a file in `Export`, and from a file
 * into both stores in `ImportSettings`.
 */
#include "settings/profile_settings.h"

#include "foundation/guid_text.h"
#include "settings/files/lsx_reader.h"
#include "settings/files/lsx_writer.h"

#include <algorithm>

namespace OrvaneSettings {
namespace {

constexpr std::string_view kDuplicateContext = "OrvaneSettings::COrvaneSettingsProfileRegistry::Duplicate";

} // namespace

Result COrvaneSettingsProfileRegistry::OpenDefault()
{
    CRegistryKey profiles;
    GUID id{};
    bool missing = false;
    RETURN_IF_FAILED(OpenSettingsKey(kProfilesKey, profiles));
    RETURN_IF_FAILED(Registry::GetGuidValue(profiles, kDefaultProfileIdValue, id, missing));
    return Open(id);
}

Result COrvaneSettingsProfileRegistry::Open(const GUID& id)
{
    Ignore(Close());
    const Result result = CatchOutOfMemory("OrvaneSettings::COrvaneSettingsProfileRegistry::Open", [&] {
        RETURN_IF_FAILED(OpenStore(kProfilesKey, id));
        // The reset store may be missing: `m_resetIo` then stays null, and `Reset` refuses to run.
        if (!Failed(Registry::OpenSubKey(m_key, kResetStoreKey, m_resetStoreKey)))
            m_resetIo = std::make_unique<COrvaneSettingsIOBaseRegistry>(m_resetStoreKey);
        return CEqPreset::LoadAll(m_presets);
    });
    // A late failure, such as in loading the presets, also closes the store that was already open,
    // so the object is not left half open.
    if (Failed(result))
        Ignore(Close());
    return result;
}

Result COrvaneSettingsProfileRegistry::Close()
{
    m_presets.clear();
    m_resetIo.reset();
    m_resetStoreKey.Close();
    CloseStore();
    return Result::Ok;
}

Result COrvaneSettingsProfileRegistry::Duplicate(GUID& newId)
{
    return CatchOutOfMemory(kDuplicateContext, [&] {
        CRegistryKey profiles;
        RETURN_IF_FAILED(CEqPreset::LoadAll(m_presets));
        RETURN_IF_FAILED(OpenSettingsKey(kProfilesKey, profiles));
        // `newId` is set before its key exists, so it names a profile only when the whole call
        // succeeds.
        RETURN_IF_FAILED(CreateId(newId));

        const Common::GUID::GuidText keyName = Common::GUID::GuidToString(newId);
        // Deletes a newly created key again if filling it fails. It refers to `profiles` and
        // `keyName`, which are declared earlier and so outlive it.
        CPendingKey copy(profiles, keyName.data());
        RETURN_IF_FAILED(copy.OpenOrCreate());
        RETURN_IF_FAILED(FillCopy(copy.Key()));
        copy.Complete();
        return Result::Ok;
    });
}

Result COrvaneSettingsProfileRegistry::FillCopy(const CRegistryKey& copy) const
{
    // If `GetName` writes nothing, the zeroed buffer makes the new name just "_copy"; otherwise
    // "Music" becomes "Music_copy".
    std::array<char16_t, 260> name{};
    Ignore(GetName(name));
    RETURN_IF_FAILED(Registry::SetStringValue(copy, kNameValue, std::u16string(name.data()) + u"_copy"));
    // The copy gets all three permissions, whatever the original allows.
    for (const std::u16string_view permission : {kCanBeDeletedValue, kCanBeModifiedValue, kCanBeResetValue})
        RETURN_IF_FAILED(Registry::SetDwValue(copy, permission, 1));

    // The source is `m_storeKey` both times; the original's own reset store is not carried over.
    for (const std::u16string_view storeName : {kStoreKey, kResetStoreKey}) {
        CRegistryKey store;
        RETURN_IF_FAILED(Registry::CreateSubKey(copy, storeName, false, store));
        if (const Platform::ErrorNumber error = m_storeKey.CopyTreeTo(store))
            return Common::ReportRaisedError(kDuplicateContext, error, "RegCopyTreeW");
    }
    return Result::Ok;
}

Result COrvaneSettingsProfileRegistry::Reset()
{
    bool canBeReset = false;
    RETURN_IF_FAILED(CanBeReset(canBeReset));
    if (!canBeReset || !m_resetIo)
        return Report("Reset", Result::InvalidOperation);
    return m_resetIo->SaveParametersToKey(m_storeKey);
}

Result COrvaneSettingsProfileRegistry::GetEqPresetName(std::size_t index, std::u16string_view& name) const
{
    if (index >= m_presets.size())
        return Report("GetEqPresetName", Result::OutOfBounds);
    name = m_presets[index].Name();
    return Result::Ok;
}

Result COrvaneSettingsProfileRegistry::SetCurrentEqPreset(std::u16string_view name)
{
    const auto preset = std::ranges::find(m_presets, name, &CEqPreset::Name);
    if (preset == m_presets.end())
        return Report("SetCurrentEqPreset", Result::NotFound);
    // Bands are written one at a time, so a failure at band 3 leaves bands 0 to 2 with the new
    // preset's gains.
    for (std::size_t band = 0; band < preset->GainsDb().size(); ++band)
        RETURN_IF_FAILED(WriteSetting(OffsetSetting(CEqPreset::kFirstBand, band), preset->GainsDb()[band]));
    return Result::Ok;
}

std::optional<std::u16string_view> COrvaneSettingsProfileRegistry::GetCurrentEqPreset() const
{
    CEqPreset::Gains gainsDb{};
    Ignore(CEqPreset::ReadGains(m_storeKey, gainsDb));
    for (const CEqPreset& preset : m_presets) {
        // Presets are recognised by their gains, as `SetCurrentEqPreset` stores no name; gains
        // that fit none of them give no preset.
        if (preset.Matches(gainsDb))
            return preset.Name();
    }
    return std::nullopt;
}

Result COrvaneSettingsProfileRegistry::ImportSettings(const std::filesystem::path& path)
{
    if (!m_io)
        return Report("ImportSettings", Result::InvalidOperation);
    return CatchOutOfMemory("OrvaneSettings::COrvaneSettingsProfileRegistry::ImportSettings", [&] {
        CLsxFileReader reader;
        // Comes before any change, so a file that cannot be opened leaves the profile as it was.
        RETURN_IF_FAILED(reader.OpenFile(path));
        // The reader writes to the key directly, past `m_io`, whose memory of written values would
        // otherwise be out of date.
        m_io->ForgetWrittenValues();
        RETURN_IF_FAILED(reader.FillSettingsKey(m_storeKey, SettingSource::Profile));
        // The current settings are already replaced at this point; `NotFound` tells only that
        // there was no reset store to fill.
        if (!m_resetIo)
            return Report("ImportSettings", Result::NotFound);
        m_resetIo->ForgetWrittenValues();
        return reader.FillSettingsKey(m_resetStoreKey, SettingSource::Profile);
    });
}

Result COrvaneSettingsProfileRegistry::Export(const std::filesystem::path& path, bool withId) const
{
    if (!m_io)
        return Report("ExportSettings", Result::InvalidOperation);
    return CatchOutOfMemory("OrvaneSettings::COrvaneSettingsProfileRegistry::ExportSettings", [&] {
        CLsxFileWriter writer;
        RETURN_IF_FAILED(writer.FillFromSettingsKey(m_storeKey, SettingSource::Profile));
        if (withId)
            RETURN_IF_FAILED(writer.WriteDataElement(Lsx::kId, Common::GUID::GuidToString(m_id).data()));
        return writer.WriteFile(path);
    });
}

} // namespace OrvaneSettings
