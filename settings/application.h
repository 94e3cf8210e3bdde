// The application that a stream belongs to: its key under "Applications", made when it is first heard.
#pragma once

#include "settings/registry/key_layout.h"

namespace OrvaneSettings {

class CApplication {
public:
    /// The file name in an executable's path, which any process can supply. One that cannot name a key stands for
    /// the default application.
    static std::u16string_view NameOf(std::u16string_view executablePath);

    /// Opens the executable's application; a new one gets an id and the default profile.
    Result Register(const CRegistryKey& applications, std::u16string_view executablePath);
    Result Open(const CRegistryKey& applications, std::u16string_view name);
    void Close() { m_key.Close(); }

    const GUID& Id() const { return m_id; }
    const CRegistryKey& Key() const { return m_key; }

private:
    Result FillNewKey(const CRegistryKey& key, std::u16string_view executablePath);

    CRegistryKey m_key;
    GUID m_id{};
};

} // namespace OrvaneSettings
