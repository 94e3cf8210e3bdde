/*
 * Runs each registration as a fixed sequence of registry steps, with the module handle as the only
 * input. Registering does the APO entries and the COM classes first and stops at a failure there;
 * the steps after them are optional, and their failures are dropped. Unregistering runs all its
 * steps whatever their outcome and works out the result at the end. Both directions run the
 * registry scripts, which are resources of the module, through one helper with the same
 * replacements, and differ in the CRegistrar method that they pass to it.
 */
#include "apo/registration/server_registration.h"

#include "apo/identity.h"
#include "apo/registration/apo_registration.h"
#include "apo/registration/registrar.h"
#include "apo/resources/resource_ids.h"
#include "foundation/registry_helper.h"
#include "settings/tree_creation.h"

#include <algorithm>

namespace OrvaneAPO {
namespace {

using namespace Win32Helper::RegistryHelper;
using Platform::ModuleHandle;

constexpr std::pair<std::u16string_view, std::uint32_t> kVersionStamp[] = {
    {u"APO_Version_Major", 2},
    {u"APO_Version_Minor", 0},
    {u"APO_Version_Patch", 0},
    {u"APO_Version_Build", 25498},
};

HRESULT AddRgsReplacements(ModuleHandle module, CRegistrar& registrar)
{
    // This text brings its own braces, while the class and library identifiers below have none.
    // Replacement is literal, so a script that puts braces around `%APPID%` would get them twice.
    registrar.AddReplacement(u"APPID", u"{76d57399-2584-44b9-a6a8-9dd7022fb85e}");
    registrar.AddReplacement(u"LIBID", u"bdf92411-5835-11e4-8ed6-0800200c9a66");
    registrar.AddReplacement(u"CLSID", u"bdf92412-5835-11e4-8ed6-0800200c9a66");
    registrar.AddReplacement(u"CLSIDGFX", u"bdf92413-5835-11e4-8ed6-0800200c9a66");
    registrar.AddReplacement(u"PRODUCTNAME", u"ORVANEV2");
    registrar.AddReplacement(u"COMPANYNAME", u"Orvane");
    registrar.AddReplacement(u"PRODUCTVERSIONUSER", u"2.0.0");

    std::u16string path;
    RETURN_IF_COM_FAILED(Platform::GetModulePath(module, path));
    registrar.AddReplacement(u"MODULE", path);
    return S_OK;
}

HRESULT RunScripts(ModuleHandle module, std::initializer_list<std::uint16_t> ids,
                   HRESULT (CRegistrar::*action)(std::string_view) const)
{
    CRegistrar registrar;
    RETURN_IF_COM_FAILED(AddRgsReplacements(module, registrar));
    for (const std::uint16_t id : ids) {
        std::string_view script;
        // A failure ends the run at this script, and what earlier scripts did stays done.
        RETURN_IF_COM_FAILED(Platform::LoadRegistryScript(module, id, script));
        RETURN_IF_COM_FAILED((registrar.*action)(script));
    }
    return S_OK;
}

HRESULT RegisterApos()
{
    RETURN_IF_COM_FAILED(RegisterApo(kGfxProperties));
    // The two entries go in together or not at all: when the second fails, the first is taken out
    // again, and the caller gets the failure of the second, not the outcome of the removal.
    const HRESULT result = RegisterApo(kLfxProperties);
    if (FAILED(result))
        UnregisterApo(kGfxClassId);
    return result;
}

HRESULT RegisterClasses(ModuleHandle module)
{
    // Covers the type library as well as the scripts, because the return expression is evaluated
    // before this object is destroyed.
    const Platform::CSystemLocaleScope systemLocale;
    RETURN_IF_COM_FAILED(RunScripts(module, {IDR_APP_ID, IDR_LFX_CLASS, IDR_GFX_CLASS}, &CRegistrar::Register));
    return Platform::RegisterTypeLibrary(module);
}

void WriteVersionStamp()
{
    CRegistryKey key;
    // Only a missing key is created. After another failure the key stays closed, and the stamp is
    // skipped.
    if (OpenSubKey(CRegistryKey::LocalMachine(), kValidationDataPath, key) == Result::NotFound)
        Ignore(CreateSubKey(CRegistryKey::LocalMachine(), kValidationDataPath, false, key));
    if (!key.IsOpen())
        return;
    for (const auto& [name, value] : kVersionStamp)
        Ignore(SetDwValue(key, name, value));
}

void DeleteVersionStamp()
{
    CRegistryKey key;
    if (Failed(OpenSubKey(CRegistryKey::LocalMachine(), kValidationDataPath, key)))
        return;
    for (const auto& [name, value] : kVersionStamp) {
        if (key.DeleteValue(name) != Platform::kErrorSuccess)
            return;
    }
}

Result CreateAudioApplicationKeys()
{
    CRegistryKey application;
    CRegistryKey types;
    RETURN_IF_FAILED(CreateSubKey(CRegistryKey::LocalMachine(), kAudioApplicationPath, false, application));
    return CreateSubKey(application, u"Types", false, types);
}

} // namespace

HRESULT RegisterServer(ModuleHandle module)
{
    RETURN_IF_COM_FAILED(RegisterApos());
    RETURN_IF_COM_FAILED(RegisterClasses(module));

    // The effects load without any of these.
    WriteVersionStamp();
    Ignore(OrvaneSettings::CreateSettingsRegistryTree());
    Ignore(CreateAudioApplicationKeys());
    return S_OK;
}

HRESULT UnregisterServer(ModuleHandle module)
{
    static_cast<void>(CRegistryKey::LocalMachine().DeleteTree(kAudioApplicationPath));
    DeleteVersionStamp();

    // The elements of a braced list are evaluated from left to right, so this is also the order of
    // the steps, and it decides which failure counts as the first.
    const HRESULT results[] = {
        RunScripts(module, {IDR_LFX_CLASS, IDR_GFX_CLASS}, &CRegistrar::Unregister),
        Platform::UnregisterTypeLibrary(module),
        UnregisterApo(kGfxClassId),
        UnregisterApo(kLfxClassId),
    };
    const auto* failure = std::ranges::find_if(results, [](HRESULT result) { return FAILED(result); });
    return failure == std::end(results) ? S_OK : *failure;
}

} // namespace OrvaneAPO
