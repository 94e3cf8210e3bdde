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
    const HRESULT result = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                             attributes->lcid, attributes->syskind);
    library->ReleaseTLibAttr(attributes);
    return result;
}

CSystemLocaleScope::CSystemLocaleScope() : m_previousLocale(GetThreadLocale())
{
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
}

CSystemLocaleScope::~CSystemLocaleScope()
{
    SetThreadLocale(m_previousLocale);
}

void HandleCloser::operator()(HANDLE handle) const
{
    CloseHandle(handle);
}

HRESULT DuplicateCallerHandle(HANDLE handle, HandleDuplicate& duplicate)
{
    HANDLE ours = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &ours, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return LastErrorResult();
    duplicate.reset(ours);
    return S_OK;
}

} // namespace Platform
