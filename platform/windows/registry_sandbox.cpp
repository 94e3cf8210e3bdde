// The roots are redirected to a scratch key among the user's own settings. It cannot be volatile, since the keys
// made under it are not.
#include "platform/registry_sandbox.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Platform {
namespace {

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<HKEY__, KeyCloser>;

struct Roots {
    HKEY localMachine = nullptr; ///< null: the system's own
    HKEY classesRoot = nullptr;
};

Roots g_roots;
unsigned g_depth = 0;

void Require(LSTATUS error)
{
    if (error == ERROR_SUCCESS)
        return;
    std::fprintf(stderr, "Cannot set up a registry sandbox (error %ld).\n", error);
    std::exit(EXIT_FAILURE);
}

UniqueKey CreateUserKey(const std::wstring& path)
{
    HKEY key = nullptr;
    Require(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr));
    return UniqueKey(key);
}

void Redirect(Roots roots)
{
    Require(RegOverridePredefKey(HKEY_LOCAL_MACHINE, roots.localMachine));
    Require(RegOverridePredefKey(HKEY_CLASSES_ROOT, roots.classesRoot));
    g_roots = roots;
}

} // namespace

struct CRegistrySandbox::State {
    std::wstring path;
    UniqueKey localMachine;
    UniqueKey classesRoot;
    Roots hidden = g_roots;
};

CRegistrySandbox::CRegistrySandbox() : m_state(std::make_unique<State>())
{
    // No living process shares this name; a key that has it was left by one that was killed.
    m_state->path =
        L"Software\\OrvaneSandbox-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++g_depth);
    if (const LSTATUS error = RegDeleteTreeW(HKEY_CURRENT_USER, m_state->path.c_str()); error != ERROR_FILE_NOT_FOUND)
        Require(error);

    m_state->localMachine = CreateUserKey(m_state->path + L"\\LocalMachine");
    m_state->classesRoot = CreateUserKey(m_state->path + L"\\ClassesRoot");
    Redirect({m_state->localMachine.get(), m_state->classesRoot.get()});
}

CRegistrySandbox::~CRegistrySandbox()
{
    Redirect(m_state->hidden);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_state->path.c_str());
    --g_depth;
}

} // namespace Platform
