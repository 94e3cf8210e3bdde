// Reads an Lsx file into a store. The file may come from anywhere. Any operation may throw `std::bad_alloc`.
#pragma once

#include "settings/catalogue.h"
#include "settings/files/lsx_format.h"
#include "settings/registry/key_layout.h"

#include <tinyxml.h>

#include <filesystem>

namespace OrvaneSettings {

class CLsxFileReader {
public:
    /// A file that is missing, malformed or nested too deeply gives `Result::CannotRead`.
    Result OpenFile(const std::filesystem::path& path);

    /// Whether the file has settings to fill a key with.
    Result CheckSettings() const;

    /// Replaces all that the key holds by the file's settings of that source. A number that cannot be read is left
    /// out, so that its setting is at the default.
    Result FillSettingsKey(const CRegistryKey& key, SettingSource source) const;

    /// An item that is there, but has no value or is no number, gives nothing.
    Result ReadDataElement(const char* name, std::optional<std::u16string>& text) const;
    Result ReadDataElement(const char* name, std::optional<std::int32_t>& number) const;

private:
    Result GetXmlElement(const char* name, const TiXmlElement*& element) const;
    Result GetDataValue(const char* name, const char*& text) const;

    TiXmlDocument m_document;
    const TiXmlElement* m_root = nullptr; ///< null while no file is open
};

} // namespace OrvaneSettings
