#include "platform/com/server.h"

#include <algorithm>

namespace Platform {

HRESULT GetModulePath(ModuleHandle module, std::u16string& path)
{
    path = module->path;
    return S_OK;
}

HRESULT LoadRegistryScript(ModuleHandle module, std::uint16_t id, std::string_view& text)
{
    constexpr std::uint32_t kResourceNotFound = 1814;
    const auto script = std::ranges::find(module->registryScripts, id, &LinkedModule::RegistryScript::id);
    if (script == module->registryScripts.end())
        return HRESULT_FROM_WIN32(kResourceNotFound);
    text = script->text;
    return S_OK;
}

// Type libraries and thread locales are Windows' own: here there is nothing to register or to switch.

HRESULT RegisterTypeLibrary(ModuleHandle /*module*/)
{
    return S_OK;
}

HRESULT UnregisterTypeLibrary(ModuleHandle /*module*/)
{
    return S_OK;
}

CSystemLocaleScope::CSystemLocaleScope() = default;

CSystemLocaleScope::~CSystemLocaleScope() = default;

} // namespace Platform
