#include "platform/com/server.h"

#include <oleauto.h>

namespace Platform {
namespace {

HRESULT LastErrorResult()
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HRESULT LoadTypeLibrary(ModuleHandle module, std::u16string& path, ComPtrT<ITypeLib>& library)
{
    RETURN_IF_COM_FAILED(GetModulePath(module, path));
    return LoadTypeLibEx(ToSystemText(path.c_str()), REGKIND_NONE, library.Receive());
}

} // namespace

HRESULT GetModulePath(ModuleHandle module, std::u16string& path)
{
    constexpr DWORD kLongestPath = 32768;
    path.resize(kLongestPath);
    path.resize(GetModuleFileNameW(module, reinterpret_cast<WCHAR*>(path.data()), kLongestPath));
    return path.empty() ? LastErrorResult() : S_OK;
}

HRESULT LoadRegistryScript(ModuleHandle module, std::uint16_t id, std::string_view& text)
{
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
    const HGLOBAL data = resource ? LoadResource(module, resource) : nullptr;
    if (!data)
        return LastErrorResult();
    text = {static_cast<const char*>(LockResource(data)), SizeofResource(module, resource)};
    return S_OK;
}

HRESULT RegisterTypeLibrary(ModuleHandle module)
{
    std::u16string path;
    ComPtrT<ITypeLib> library;
    RETURN_IF_COM_FAILED(LoadTypeLibrary(module, path, library));
    return RegisterTypeLib(library.Get(), reinterpret_cast<WCHAR*>(path.data()), nullptr);
}

HRESULT UnregisterTypeLibrary(ModuleHandle module)
{
    std::u16string path;
    ComPtrT<ITypeLib> library;
    RETURN_IF_COM_FAILED(LoadTypeLibrary(module, path, library));
    TLIBATTR* attributes = nullptr;
    RETURN_IF_COM_FAILED(library->GetLibAttr(&attributes));
    const TLIBATTR id = *attributes;
    library->ReleaseTLibAttr(attributes);

    ComPtrT<ITypeLib> registered;
    if (LoadRegTypeLib(id.guid, id.wMajorVerNum, id.wMinorVerNum, id.lcid, registered.Receive()) ==
        TYPE_E_LIBNOTREGISTERED)
        return S_OK;
    return UnRegisterTypeLib(id.guid, id.wMajorVerNum, id.wMinorVerNum, id.lcid, id.syskind);
}

CSystemLocaleScope::CSystemLocaleScope() : m_previousLocale(GetThreadLocale())
{
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
}

CSystemLocaleScope::~CSystemLocaleScope()
{
    SetThreadLocale(m_previousLocale);
}

} // namespace Platform
