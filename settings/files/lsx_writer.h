// Writes a store as an Lsx file. Any operation may throw `std::bad_alloc`.
#pragma once

#include "settings/catalogue.h"
#include "settings/files/lsx_format.h"
#include "settings/registry/key_layout.h"

#include <tinyxml.h>

#include <filesystem>

namespace OrvaneSettings {

class CLsxFileWriter {
public:
    CLsxFileWriter();

    /// Takes the key's settings of that source; those that it lacks, or that cannot be read, are left out.
    Result FillFromSettingsKey(const CRegistryKey& key, SettingSource source);

    /// An item can be written only once.
    Result WriteDataElement(const char* name, std::u16string_view text);

    Result WriteFile(const std::filesystem::path& path) const;

private:
    TiXmlElement& Section(const char* name);

    TiXmlDocument m_document;
};

} // namespace OrvaneSettings
