#include "settings/profile_settings.h"

#include "settings/files/lsx_reader.h"
#include "settings/files/lsx_writer.h"
#include "tests/settings/scratch_file.h"
#include "tests/settings/tree_fixture.h"
#include "tests/support/heap_probe.h"

#include <clocale>

namespace OrvaneSettings {
namespace {

using namespace Testing;

std::string Repeat(const std::string& text, int count)
{
    std::string repeated;
    while (count-- > 0)
        repeated += text;
    return repeated;
}

class Profile : public CTreeFixture {
protected:
    Profile() { EXPECT_OK(m_profile.OpenDefault()); }

    std::string CurrentPreset() const { return Common::WideToUtf8(m_profile.GetCurrentEqPreset().value_or(u"none")); }

    COrvaneSettingsProfileRegistry m_profile;
    CRawKey m_store{kDefaultProfile + "\\Store"};
    CRawKey m_resetStore{kDefaultProfile + "\\ResetStore"};
    CScratchFile m_file;
};

TEST_F(Profile, ListsItsSettings)
{
    std::array<SettingId, 2> ids{};
    std::size_t count = 0;
    EXPECT_EQ(m_profile.GetSettingsList(ids, count), Result::OutOfBounds);
    EXPECT_EQ(count, 88u);
    EXPECT_EQ(ids, (std::array{kOvSet_CompressorState, kOvSet_CompressorLevel}));
    EXPECT_OK(m_profile.GetSetting(87, ids[0]));
    EXPECT_EQ(ids[0], kOvSet_ChannelPositionSideRight71);
    EXPECT_EQ(m_profile.GetSetting(88, ids[0]), Result::NotFound);

    GUID id{};
    EXPECT_TRUE(m_log.Reported(m_profile.GetDeviceGUID(id), Result::InvalidOperation,
                               "OrvaneSettings::COrvaneSettingsProfileRegistry::GetDeviceGUID"));
}

TEST_F(Profile, IsDuplicatedAndCanBecomeTheDefault)
{
    CRawKey::Create("EqPresets\\Flat");
    EXPECT_OK(m_profile.WriteSetting(kOvSet_ReverbFilterId, 3));
    EXPECT_EQ(m_store.ValueCount(), 1u) << "a store has no modification sets";
    GUID id{};
    ASSERT_OK(m_profile.Duplicate(id));
    ASSERT_OK(m_profile.Duplicate(id));
    EXPECT_EQ(m_profile.GetEqPresetCount(), 1u);

    const std::string copy = "Profiles\\" + ToText(id);
    EXPECT_EQ(CRawKey(copy).Text("Name"), "Default_copy");
    EXPECT_EQ(CRawKey(copy).Dword("CanBeDeleted"), 1u);
    EXPECT_EQ(CRawKey(copy + "\\Store").Dword("kOvSet_ReverbFilterId"), 3u);
    EXPECT_EQ(CRawKey(copy + "\\ResetStore").Dword("kOvSet_ReverbFilterId"), 3u);

    GUID opened{};
    CRawKey("Profiles").SetText("DefaultProfileID", ToText(id));
    EXPECT_OK(m_profile.OpenDefault());
    EXPECT_OK(m_profile.GetProfileGUID(opened));
    EXPECT_EQ(ToText(opened), ToText(id));
    CRawKey("Profiles").Remove("DefaultProfileID");
    EXPECT_OK(m_profile.OpenDefault());
    EXPECT_OK(m_profile.GetProfileGUID(opened));
    EXPECT_EQ(ToText(opened), kNullGuidText);
}

TEST_F(Profile, AFailedCopyIsReportedAndRemoved)
{
    CRawKey::Delete(kDefaultProfile + "\\Store");
    GUID id{};
    EXPECT_EQ(m_profile.Duplicate(id), Result::SystemError);
    EXPECT_EQ(CRawKey("Profiles").SubKeys(), Names{kNullGuidText});
}

TEST_F(Profile, IsResetOnlyWhenItMayBe)
{
    m_resetStore.SetDword("kOvSet_ReverbFilterId", 2);
    m_store.SetDword("kOvSet_EQState", 1);
    CRawKey(kDefaultProfile).SetDword("CanBeReset", 0);
    EXPECT_EQ(m_profile.Reset(), Result::InvalidOperation);
    EXPECT_EQ(m_store.Dword("kOvSet_EQState"), 1u);

    CRawKey(kDefaultProfile).SetDword("CanBeReset", 1);
    EXPECT_OK(m_profile.Reset());
    EXPECT_EQ(m_store.Dword("kOvSet_EQState"), 0u);
    EXPECT_EQ(m_store.Dword("kOvSet_ReverbFilterId"), 2u);

    CRawKey::Delete(kDefaultProfile + "\\ResetStore");
    EXPECT_OK(m_profile.OpenDefault());
    EXPECT_EQ(m_profile.Reset(), Result::InvalidOperation);
    EXPECT_EQ(m_profile.ImportSettings(m_file.Holding("<a><Settings/></a>")), Result::NotFound);
    EXPECT_EQ(m_store.ValueCount(), 0u);
}

TEST_F(Profile, SetsAndRecognisesEqualiserPresets)
{
    CRawKey("EqPresets\\Bright").SetFloat("kOvSet_EQ16kHzGainDB", 6.0f);
    CRawKey("EqPresets\\Treble").SetFloat("kOvSet_EQ16kHzGainDB", 6.0f);
    CRawKey("EqPresets\\Wrong").SetText("kOvSet_EQ31HzGainDB", "6");
    ASSERT_OK(m_profile.OpenDefault());
    std::u16string_view name;
    EXPECT_OK(m_profile.GetEqPresetName(1, name));
    EXPECT_EQ(m_profile.GetEqPresetName(2, name), Result::OutOfBounds);

    EXPECT_EQ(m_profile.SetCurrentEqPreset(u"treble"), Result::NotFound);
    EXPECT_EQ(CurrentPreset(), "none");
    EXPECT_OK(m_profile.SetCurrentEqPreset(name));
    EXPECT_EQ(m_store.ValueCount(), 10u);
    m_store.SetFloat("kOvSet_EQ31HzGainDB", 0.005f);
    EXPECT_EQ(CurrentPreset(), "Bright");
    m_store.SetFloat("kOvSet_EQ31HzGainDB", 0.01f);
    EXPECT_EQ(CurrentPreset(), "none");
}

TEST_F(Profile, SurvivesExportAndImportInAnyLocale)
{
    // Windows has this locale; elsewhere the test runs in "C" unless it is installed.
    // NOLINTBEGIN(concurrency-mt-unsafe): no other thread runs
    const std::string previousLocale = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "German"))
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    m_store.SetDword("kOvSet_CompressorState", 5);
    m_store.SetFloat("kOvSet_CompressorLevel", 0.55f);
    m_store.SetFloat("kOvSet_ReverbDelaySec", 0.0000125f);
    m_store.SetDword("kOvSet_ReverbFilterId", 0xFFFFFFFF);
    m_store.SetDword("kOvSet_VUMeterState", 1);
    EXPECT_OK(m_profile.ExportProfile(m_file.Path()));
    EXPECT_EQ(m_file.Contents(), R"(<?xml version="1.0" ?>
<ORVANEV2Settings>
    <!-- Settings for ORVANEV2-->
    <Settings>
        <kOvSet_CompressorState Value="1" />
        <kOvSet_CompressorLevel Value="0.55" />
        <kOvSet_ReverbFilterId Value="-1" />
        <kOvSet_ReverbDelaySec Value="1.25e-05" />
    </Settings>
    <Data>
        <ID>
            <Value>{00000000-0000-0000-0000-000000000000}</Value>
        </ID>
    </Data>
</ORVANEV2Settings>
)");

    EXPECT_OK(m_profile.WriteSetting(kOvSet_EQState, true));
    EXPECT_OK(m_profile.ImportSettings(m_file.Path()));
    std::setlocale(LC_NUMERIC, previousLocale.c_str());
    // NOLINTEND(concurrency-mt-unsafe)
    EXPECT_FALSE(Read<bool>(m_profile, kOvSet_EQState));
    for (AOrvaneSettingsBase* store : {static_cast<AOrvaneSettingsBase*>(&m_profile), m_profile.GetResetStore()}) {
        EXPECT_EQ(Read<float>(*store, kOvSet_CompressorLevel), 0.55f);
        EXPECT_EQ(Read<float>(*store, kOvSet_ReverbDelaySec), 0.0000125f);
        EXPECT_EQ(Read<std::int32_t>(*store, kOvSet_ReverbFilterId), -1);
    }
    EXPECT_EQ(m_profile.ExportSettings(m_file.Path() / "below"), Result::CannotOpen);
}

TEST_F(Profile, ImportsFilesWrittenByHand)
{
    EXPECT_OK(m_profile.ImportSettings(m_file.Holding("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><Other>" +
                                                      Repeat("<a>", 63) + Repeat("</a>", 63) + R"(
        <!-- <a> &# --><![CDATA[<a>]]>
        <Settings note="a > b &#x41;">
            <kOvSet_EQState><Value>7</Value></kOvSet_EQState>
            <kOvSet_ReverbFilterId Value="0x10"/>
            <kOvSet_EQ1kHzGainDB Value=" +1.5 dB"/>
            <kOvSet_StereoWideningState/>
            <kOvSet_CompressorLevel Value="loud"/>
            <kOvSet_VUMeterState Value="1"/>
        </Settings></Other>)")));
    EXPECT_EQ(m_store.Dword("kOvSet_EQState"), 1u);
    EXPECT_EQ(m_store.Dword("kOvSet_ReverbFilterId"), 16u);
    EXPECT_EQ(m_store.Dword("kOvSet_EQ1kHzGainDB"), 0x3FC00000u);
    EXPECT_EQ(m_store.Dword("kOvSet_StereoWideningState"), 0u);
    EXPECT_EQ(m_store.ValueCount(), 4u);
}

TEST_F(Profile, ABadFileGivesItsCodeAndChangesNothing)
{
    m_store.SetDword("kOvSet_EQState", 1);
    EXPECT_EQ(m_profile.ImportSettings(m_file.Path()), Result::CannotRead);

    constexpr int kOverflow = 100000;
    const std::pair<std::string, Result> cases[] = {
        {"", Result::CannotRead},
        {"<!-- no element -->", Result::CannotRead},
        {"<a><Settings></a>", Result::CannotRead},
        {"<a><Other/></a>", Result::NotFound},
        {"<a><!--Settings--><Settings/></a>", Result::NotFound},
        {"<a><Settings/>" + Repeat("<a>", 63) + "<a/>" + Repeat("</a>", 64), Result::CannotRead},
        // Each of these seems shallow to a count of tags, yet the parser would descend for ever.
        {Repeat("<a b='/>'>", kOverflow), Result::CannotRead},
        {Repeat("<a><!-- </a> -->", kOverflow), Result::CannotRead},
        {Repeat("<a>&#x</a>x41;", kOverflow), Result::CannotRead},
        {Repeat("<a>\xE0</a>", kOverflow), Result::NotFound},
        {"<?XML x='y version=' ><!-- '?>" + Repeat("<a>", kOverflow), Result::CannotRead},
    };
    for (const auto& [contents, expected] : cases) {
        EXPECT_EQ(m_profile.ImportSettings(m_file.Holding(contents)), expected) << contents.substr(0, 40);
        EXPECT_EQ(m_store.Dword("kOvSet_EQState"), 1u);
    }
}

TEST_F(Profile, AFillThatSucceedsHasStoredEverything)
{
    CLsxFileReader reader;
    EXPECT_EQ(reader.FillSettingsKey(m_store.Key(), SettingSource::Profile), Result::InvalidOperation);
    ASSERT_OK(reader.OpenFile(m_file.Holding("<a><Settings><kOvSet_EQState/><kOvSet_ReverbState/></Settings></a>")));

    Common::GetLogState().SetThreshold(LogLevel::Off); // capturing a line allocates
    bool hasFailed = true;
    for (std::size_t failAt = 0; hasFailed; ++failAt) {
        Result result{};
        {
            const CHeapProbe probe(failAt);
            result =
                CatchOutOfMemory("", [&] { return reader.FillSettingsKey(m_store.Key(), SettingSource::Profile); });
            hasFailed = probe.HasFailed();
        }
        EXPECT_TRUE(Failed(result) ? hasFailed : m_store.ValueCount() == 2) << failAt;
    }
}

TEST(LsxWriter, TakesADataItemOnlyOnce)
{
    const CLogCapture log;
    CLsxFileWriter writer;
    EXPECT_OK(writer.WriteDataElement("ID", u"first"));
    EXPECT_EQ(writer.WriteDataElement("ID", u"second"), Result::AlreadyExists);
}

} // namespace
} // namespace OrvaneSettings
