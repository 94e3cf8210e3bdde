// What only Windows' registry has: access lists, and other modules that share it.
#include "foundation/registry_helper.h"
#include "foundation/registry_security.h"
#include "platform/registry_sandbox.h"
#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

#include <windows.h>

#include <sddl.h>
#include <shlwapi.h>

namespace Win32Helper::RegistryHelper {
namespace {

// Wine ignores the descriptor that a key is created with, so it is read here and not from a key.
TEST(WindowsRegistry, TheDescriptorLetsInInteractiveUsersTheServiceAndAdministrators)
{
    const Platform::CSecurityDescriptor* descriptor = nullptr;
    ASSERT_OK(CRegistrySecurityDescriptor::Shared().GetSecurityDescriptor(descriptor));

    char* text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor->Native(), SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    EXPECT_STREQ(text, "D:(A;;KA;;;IU)(A;;KA;;;LS)(A;;KA;;;BA)");
    LocalFree(text);
}

TEST(WindowsRegistry, AFailedBuildOfTheDescriptorIsTriedAgain)
{
    CRegistrySecurityDescriptor security;
    const Platform::CSecurityDescriptor* descriptor = nullptr;
    Testing::CLogCapture log(LogLevel::Trace);
    {
        const Testing::CHeapProbe probe(0);
        EXPECT_EQ(security.GetSecurityDescriptor(descriptor), Result::InvalidOperation);
    }
    EXPECT_TRUE(log.Contains("Failed to allocate the ACL object"));
    ASSERT_OK(security.GetSecurityDescriptor(descriptor));
    EXPECT_TRUE(IsValidSecurityDescriptor(descriptor->Native()));
}

TEST(WindowsRegistry, AnotherModuleSeesTheSandboxAndThenTheMachineAgain)
{
    const auto find = [](HKEY root, const wchar_t* path) {
        return SHGetValueW(root, path, L"Mark", nullptr, nullptr, nullptr);
    };
    const auto scratch = L"Software\\OrvaneSandbox-" + std::to_wstring(GetCurrentProcessId()) + L"-1\\ClassesRoot";
    {
        const Platform::CRegistrySandbox sandbox;
        ASSERT_OK(SetDwValue(CRegistryKey::LocalMachine(), u"Mark", 1));
        ASSERT_OK(SetDwValue(CRegistryKey::ClassesRoot(), u"Mark", 1));
        EXPECT_EQ(find(HKEY_LOCAL_MACHINE, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(find(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(find(HKEY_CURRENT_USER, scratch.c_str()), ERROR_SUCCESS);

        CRegistryKey classes;
        EXPECT_EQ(CRegistryKey::ClassesRoot().OpenKey(u"CLSID", classes), Platform::kErrorFileNotFound);
        EXPECT_OK(CreateSubKey(CRegistryKey::ClassesRoot(), u"CLSID", false, classes));
    }
    EXPECT_EQ(find(HKEY_LOCAL_MACHINE, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(find(HKEY_CLASSES_ROOT, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(find(HKEY_CURRENT_USER, scratch.c_str()), ERROR_FILE_NOT_FOUND);
}

} // namespace
} // namespace Win32Helper::RegistryHelper
