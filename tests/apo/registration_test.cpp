#include "apo/registration/registrar.h"
#include "tests/apo/com_checks.h"

namespace Testing {
namespace {

using Registration = ApoTest;

TEST_F(Registration, WritesEveryKeyAndCanBeRepeatedAndUndone)
{
    ExpectRegistered();

    CDebugLog log;
    StoreFloat(kProfileStore, u"kOvSet_GainDBFrontLeft", -3);
    EXPECT_S_OK(m_system.Component().RegisterServer());
    EXPECT_TRUE(log.Took("Error 13"));
    ExpectRegistered();

    StoreNumber(uR"(AudioApplication\Data)", u"PID", 1);
    EXPECT_S_OK(m_system.Component().UnregisterServer());
    ExpectUnregistered();
    EXPECT_S_OK(m_system.Component().UnregisterServer());
    EXPECT_NE(ValueOf(ProductKey(kProfileStore), u"", u"kOvSet_GainDBFrontLeft"), "no value");
}

TEST_F(Registration, RemovesTheVersionStampUpToItsFirstGap)
{
    const CRegistryKey stamp = ProductKey(u"ValidationData");
    ASSERT_EQ(stamp.DeleteValue(u"APO_Version_Minor"), Platform::kErrorSuccess);
    EXPECT_S_OK(m_system.Component().UnregisterServer());
    EXPECT_EQ(ValueOf(stamp, u"", u"APO_Version_Major"), "no value");
    EXPECT_EQ(ValueOf(stamp, u"", u"APO_Version_Patch"), "#0");
}

TEST_F(Registration, StopsAtAKeyThatCannotBeMade)
{
    // No lasting key can be made under a volatile one.
    const Platform::CRegistrySandbox emptyMachine;
    CRegistryKey obstacle;
    ASSERT_EQ(CRegistryKey::ClassesRoot().CreateKey(u"CLSID", {.isVolatile = true}, obstacle), Platform::kErrorSuccess);
    EXPECT_EQ(m_system.Component().RegisterServer(), HRESULT_FROM_WIN32(Platform::kErrorChildMustBeVolatile));
    EXPECT_EQ(ValueOf(CRegistryKey::LocalMachine(), kProductPath + u"ValidationData"), "no key");
}

TEST(Registrar, TakesReplacementsLiterallyAndRemovesOnlyItsOwn)
{
    const Platform::CRegistrySandbox sandbox;
    const CRegistryKey& root = CRegistryKey::ClassesRoot();
    CRegistrar registrar;
    registrar.AddReplacement(u"PATH", uR"(C:\Bob's 100% } dir)");
    constexpr const char* kScript =
        "HKCR { NoRemove Kept { val Path = s '%PATH%' Plain { Leaf } Shared ForceRemove Forced = s 'x' } }";

    ASSERT_S_OK(registrar.Register("HKCR { Kept { Shared { Theirs } Forced { Stale } } }"));
    ASSERT_S_OK(registrar.Register(kScript));
    EXPECT_EQ(ValueOf(root, u"Kept", u"Path"), R"(C:\Bob's 100% } dir)");
    EXPECT_EQ(ValueOf(root, uR"(Kept\Forced\Stale)"), "no key");

    ASSERT_S_OK(registrar.Unregister(kScript));
    EXPECT_EQ(ValueOf(root, u"Kept", u"Path"), "no value");
    EXPECT_EQ(ValueOf(root, uR"(Kept\Shared\Theirs)"), "no value");
    EXPECT_EQ(ValueOf(root, uR"(Kept\Plain)"), "no key");
    EXPECT_EQ(ValueOf(root, uR"(Kept\Forced)"), "no key");

    for (const char* broken : {"HKCR { New", "HKCR { New } HKXX { }", "HKCR { New '%UNKNOWN%' }", "HKCR { New 'open }",
                               "HKCR { New val Name }", "HKCR { New ForceRemove '' }", "HKCR { New '%PATH' }"})
        EXPECT_EQ(registrar.Register(broken), DISP_E_EXCEPTION) << broken;
    EXPECT_EQ(ValueOf(root, u"New"), "no key");
}

} // namespace
} // namespace Testing
