// What an in-process COM server needs of the system: its own file and resources, type library registration, and
// the thread's locale.
#pragma once

#include "platform/com/com.h"

#include <span>
#include <string>

namespace Platform {

#ifdef _WIN32
using ModuleHandle = HINSTANCE;
#else
/// What a DLL's file would tell of a server that is linked into its host.
struct LinkedModule {
    struct RegistryScript {
        std::uint16_t id;
        std::string_view text;
    };
    std::u16string_view path;
    std::span<const RegistryScript> registryScripts;
};
using ModuleHandle = const LinkedModule*;
#endif

HRESULT GetModulePath(ModuleHandle module, std::u16string& path);

/// The module's REGISTRY resource of that id; the text lasts as long as the module.
HRESULT LoadRegistryScript(ModuleHandle module, std::uint16_t id, std::string_view& text);

/// Registers or unregisters the type library in the module's resources, on systems that have type libraries.
HRESULT RegisterTypeLibrary(ModuleHandle module);
HRESULT UnregisterTypeLibrary(ModuleHandle module);

/// Gives the calling thread the system's default locale for as long as it lives.
class CSystemLocaleScope {
public:
    CSystemLocaleScope();
    ~CSystemLocaleScope(); // NOLINT(performance-trivially-destructible): not so on Windows
    CSystemLocaleScope(const CSystemLocaleScope&) = delete;
    CSystemLocaleScope& operator=(const CSystemLocaleScope&) = delete;

private:
    [[maybe_unused]] std::uint32_t m_previousLocale = 0;
};

} // namespace Platform
