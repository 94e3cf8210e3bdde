/*
 * Pins what CreateSettingsRegistryTree writes, keeps and reports. The first test reads the tree as
 * the fixture leaves it; the others alter that tree through CRawKey, call the function on it and
 * read the raw keys back. The checks do not stop a test, so one wrong value does not hide the
 * next.
 */
#include "tests/settings/tree_fixture.h"

namespace OrvaneSettings {
namespace {

using namespace Testing;
using Tree = CTreeFixture;

const std::string kSpeakers = "Devices\\Speakers\\{00000000-0000-0000-0000-000000000001}";

TEST_F(Tree, HoldsTheDefaultProfileApplicationAndDevices)
{
    // The whole list of names is compared, so an unexpected key fails just as a missing one does.
    EXPECT_EQ(CRawKey("").SubKeys(), (Names{"Applications", "Devices", "EqPresets", "GlobalControl",
                                            "NotificationClients", "Profiles", "Streams"}));
    EXPECT_EQ(CRawKey("GlobalControl").SubKeys(), Names{"Store"});
    EXPECT_EQ(CRawKey("Profiles").Text("DefaultProfileID"), kNullGuidText);

    const CRawKey profile(kDefaultProfile);
    EXPECT_EQ(profile.SubKeys(), (Names{"ResetStore", "Store"}));
    EXPECT_EQ(profile.Text("Name"), "Default");
    EXPECT_EQ(profile.Dword("CanBeDeleted"), 0u);
    EXPECT_EQ(profile.Dword("CanBeModified"), 1u);
    EXPECT_EQ(profile.Dword("CanBeReset"), 1u);

    const CRawKey application("Applications\\Default");
    EXPECT_EQ(application.SubKeys(), Names{"Store"});
    EXPECT_EQ(application.Text("ExeFullPath"), "Default");
    EXPECT_EQ(application.Text("ProfileId"), kNullGuidText);
    EXPECT_EQ(application.Dword("Visibility"), 1u);

    EXPECT_EQ(CRawKey("Devices\\Headphones\\" + kNullGuidText + "\\Store").Dword("kOvSet_Device3DDatabaseId"), 0u);
    EXPECT_EQ(CRawKey(kSpeakers).Text("HWID"), "");
    EXPECT_TRUE(CRawKey::Exists("Devices\\Microphone\\{00000000-0000-0000-0000-000000000005}\\Store"));
}

TEST_F(Tree, ASecondRunKeepsTheUsersChoicesAndRestoresTheDefaultDevices)
{
    // No profile with this ID is made here: a stored default must stay even without a key to match
    // it.
    const std::string gone = "{00000009-0000-0000-0000-000000000000}";
    const std::optional<std::string> applicationId = CRawKey("Applications\\Default").Text("AppId");
    CRawKey("Profiles").SetText("DefaultProfileID", gone);
    CRawKey(kDefaultProfile).SetText("Name", "Mine");
    // 9 differs from the 1 expected below, so the check passes only if the run rewrites the value.
    CRawKey(kSpeakers + "\\Store").SetDword("kOvSet_Device3DDatabaseId", 9);

    EXPECT_OK(CreateSettingsRegistryTree());
    EXPECT_EQ(CRawKey("Profiles").Text("DefaultProfileID"), gone);
    EXPECT_EQ(CRawKey(kDefaultProfile).Text("Name"), "Mine");
    EXPECT_EQ(CRawKey(kSpeakers + "\\Store").Dword("kOvSet_Device3DDatabaseId"), 1u);
    EXPECT_NE(CRawKey("Applications\\Default").Text("AppId"), applicationId);
}

TEST_F(Tree, AnExistingProfileBecomesTheDefault)
{
    const std::string existing = "{0000000A-0000-0000-0000-000000000000}";
    // This takes DefaultProfileID away too, so the run meets a profile but no stored choice.
    CRawKey::Delete("Profiles");
    CRawKey::Create("Profiles\\" + existing);

    EXPECT_OK(CreateSettingsRegistryTree());
    EXPECT_EQ(CRawKey("Profiles").SubKeys(), Names{existing});
    EXPECT_EQ(CRawKey("Profiles").Text("DefaultProfileID"), existing);
}

TEST_F(Tree, AFailureIsReturnedAfterTheOtherStepsHaveRun)
{
    // A number where the tree holds text makes the run fail. Devices is deleted so that its return
    // shows that the failure did not stop the run.
    CRawKey("Profiles").SetDword("DefaultProfileID", 1);
    CRawKey::Delete("Devices");
    EXPECT_EQ(CreateSettingsRegistryTree(), Result::InvalidParameter);
    EXPECT_TRUE(CRawKey::Exists(kSpeakers));
}

} // namespace
} // namespace OrvaneSettings
