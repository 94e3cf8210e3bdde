#include "settings/device_manager.h"

#include "tests/settings/scratch_file.h"
#include "tests/settings/tree_fixture.h"

namespace OrvaneSettings {
namespace {

using namespace Testing;

/// GUIDs are told apart by their last digit.
std::string Id(int digit)
{
    return "{00000000-0000-0000-0000-00000000000" + std::to_string(digit) + "}";
}

std::string DeviceFile(const std::string& id, const std::string& formFactor,
                       const std::string& settings = "<Settings/>")
{
    return "<a>" + settings + "<Data><ID Value='" + id + "'/><HWID Value='NEW'/><FormFactor Value='" + formFactor +
           "'/></Data></a>";
}

class Devices : public CTreeFixture {
protected:
    Devices() { Reload(); }

    void Reload() { EXPECT_OK(CDeviceManagerRegistry::CreateInstance(m_manager)); }

    static void Add(const std::string& formFactor, int digit, const std::string& hardwareId)
    {
        CRawKey("Devices\\" + formFactor + "\\" + Id(digit)).SetText("HWID", hardwareId);
        CRawKey::Create("Devices\\" + formFactor + "\\" + Id(digit) + "\\Store");
    }

    int DigitOf(Result found) const
    {
        GUID id{};
        return Failed(found) || Failed(m_device->GetId(id)) ? -1 : id.Data4[7];
    }

    int Find(FormFactor formFactor, const char16_t* hardwareId)
    {
        return DigitOf(m_manager->FindDevice(formFactor, hardwareId, m_device));
    }

    std::unique_ptr<CDeviceManagerRegistry> m_manager;
    AOrvaneSettingsBaseDevice* m_device = nullptr;
    CScratchFile m_file;
};

TEST_F(Devices, AreCountedByFormFactorWithoutTheBadEntries)
{
    Add("hifispeakers", 9, "");
    Add("Toasters", 8, "");
    CRawKey::Create(R"(Devices\Speakers\not a GUID\Store)");
    CRawKey::Create("Devices\\Speakers\\" + Id(7));
    Reload();

    std::vector<int> digits;
    for (std::size_t index = 0; index <= m_manager->GetCount(); ++index)
        digits.push_back(DigitOf(m_manager->GetDevice(index, m_device)));
    EXPECT_EQ(digits, (std::vector{0, 1, 5, 9, -1}));

    EXPECT_EQ(DigitOf(m_manager->FindDevice(GUID{.Data4 = {0, 0, 0, 0, 0, 0, 0, 9}}, m_device)), 9);
    EXPECT_EQ(m_manager->FindDevice(GUID{.Data1 = 1}, m_device), Result::NotFound);

    CRawKey::Delete("Devices");
    EXPECT_EQ(CDeviceManagerRegistry::CreateInstance(m_manager), Result::NotFound);
    EXPECT_EQ(m_manager, nullptr);
}

TEST_F(Devices, TheLongestContainedHardwareIdWins)
{
    Add("Speakers", 2, "ven_1");
    Add("Speakers", 3, "VEN_1&DEV_2");
    Add("Speakers", 4, "ven_1&dev_2");
    Add("LineOut", 6, "VEN_1");
    Reload();

    EXPECT_EQ(Find(FormFactor::Speakers, u"hdaudio\\Ven_1&Dev_2&rev_3"), 3);
    EXPECT_EQ(Find(FormFactor::Speakers, u"HDAUDIO\\VEN_1&DEV_3"), 2);
    EXPECT_EQ(Find(FormFactor::Speakers, u""), 1);
    EXPECT_EQ(Find(FormFactor::Spdif, u"VEN_1"), 0);
    EXPECT_EQ(m_manager->FindDevice(FormFactor::LineOut, u"VEN_", m_device), Result::NotFound);
    EXPECT_EQ(m_manager->FindDevice(FormFactor::Speakers, nullptr, m_device), Result::InvalidParameter);

    CRawKey::Delete("Devices\\Headphones");
    Reload();
    EXPECT_EQ(m_manager->FindDevice(FormFactor::Spdif, u"", m_device), Result::CannotOpen);
}

TEST_F(Devices, SurviveExportAndImport)
{
    const std::vector taps{1.0f, 0.5f, 0.0f, -2.0f};
    Add("LineOut", 6, "VEN_1&DEV_\xC3\xA9");
    Reload();
    ASSERT_EQ(Find(FormFactor::LineOut, u"VEN_1&DEV_\u00E9"), 6);
    EXPECT_OK(m_device->WriteSetting(kOvSet_DeviceOptimizationFilterFL, taps));
    EXPECT_OK(m_device->WriteSetting(kOvSet_Device3DDatabaseFilter, Bytes{1, 2}));
    EXPECT_OK(m_device->ExportDevice(m_file.Path()));
    EXPECT_EQ(m_file.Contents(), R"(<?xml version="1.0" ?>
<ORVANEV2Settings>
    <!-- Settings for ORVANEV2-->
    <Settings>
        <kOvSet_DeviceOptimizationFilterFL>
            <Value>AACAPwAAAD8AAAAAAAAAwA==</Value>
        </kOvSet_DeviceOptimizationFilterFL>
        <kOvSet_Device3DDatabaseFilter>
            <Value>AQI=</Value>
        </kOvSet_Device3DDatabaseFilter>
    </Settings>
    <Data>
        <ID>
            <Value>{00000000-0000-0000-0000-000000000006}</Value>
        </ID>
        <HWID>
            <Value>VEN_1&amp;DEV_)"
                                 "\xC3\xA9"
                                 R"(</Value>
        </HWID>
        <FormFactor>
            <Value>4</Value>
        </FormFactor>
    </Data>
</ORVANEV2Settings>
)");

    CRawKey::Delete("Devices\\LineOut");
    EXPECT_OK(m_manager->ImportDeviceFromFile(m_file.Path()));
    EXPECT_EQ(CRawKey("Devices\\LineOut\\" + Id(6) + "\\Store").Dword("kOvSet_DeviceOptimizationFilterFLCount"), 4u);
    Reload();
    ASSERT_EQ(Find(FormFactor::LineOut, u"VEN_1&DEV_\u00E9"), 6);
    EXPECT_EQ(Read<std::vector<float>>(*m_device, kOvSet_DeviceOptimizationFilterFL), taps);
    EXPECT_EQ(Read<Bytes>(*m_device, kOvSet_Device3DDatabaseFilter), (Bytes{1, 2}));

    // A default device, whose hardware id is empty.
    ASSERT_EQ(Find(FormFactor::Speakers, u""), 1);
    EXPECT_OK(m_device->ExportDevice(m_file.Path()));
    EXPECT_OK(m_manager->ImportDeviceFromFile(m_file.Path()));
    EXPECT_EQ(Find(FormFactor::Speakers, u""), 1);
}

TEST_F(Devices, KeepTheBlanksOfTheirHardwareIdThroughExportAndImport)
{
    for (const std::string hardwareId : {" USB\\VID_1  PID_2 ", "a\tb  c]]>"}) {
        Add("LineOut", 6, hardwareId);
        Reload();
        ASSERT_EQ(Find(FormFactor::LineOut, Common::Utf8ToWide(hardwareId).c_str()), 6);
        EXPECT_OK(m_device->ExportDevice(m_file.Path()));
        CRawKey::Delete("Devices\\LineOut");
        EXPECT_OK(m_manager->ImportDeviceFromFile(m_file.Path()));
        EXPECT_EQ(CRawKey("Devices\\LineOut\\" + Id(6)).Text("HWID"), hardwareId);
    }
}

TEST_F(Devices, AnImportedKeyIsNamedByTheGuidAlone)
{
    EXPECT_OK(
        m_manager->ImportDeviceFromFile(m_file.Holding(DeviceFile("0000000a-0-0-0000-000000000000}\\Store", "4"))));
    EXPECT_EQ(CRawKey("Devices\\LineOut").SubKeys(), Names{"{0000000A-0000-0000-0000-000000000000}"});
}

TEST_F(Devices, ABadFileGivesItsCodeAndChangesNothing)
{
    const struct {
        std::string contents;
        Result expected;
        const char* message;
    } cases[] = {
        {"<a>", Result::CannotRead, "CLsxFileReader::OpenFile"},
        {"<a><Settings/></a>", Result::NotFound, "ImportDeviceFromFileCannot read ID - error 14"},
        {"<a><Data><ID Value=''/><HWID/></Data></a>", Result::InvalidParameter, "Cannot read HWID - error 11"},
        {"<a><Data><ID Value=''/><HWID Value='" + std::string(261, 'x') + "'/></Data></a>", Result::InvalidParameter,
         "Cannot read HWID - error 11"},
        {DeviceFile("", "1"), Result::InvalidParameter, "Guid string bad format"},
        {DeviceFile("..\\Headphones", "4"), Result::InvalidParameter, "Guid string bad format"},
        {DeviceFile(Id(1), "11"), Result::NotFound, "ImportDeviceFromFileBad form Factor id '11' - error 14"},
        {DeviceFile(Id(1), "Speakers"), Result::NotFound, "Bad form Factor"},
        {DeviceFile(Id(1), "4294967297"), Result::NotFound, "Bad form Factor"},
        {DeviceFile(Id(1), "1", ""), Result::NotFound, "GetXmlElement"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.contents);
        EXPECT_TRUE(
            m_log.Reported(m_manager->ImportDeviceFromFile(m_file.Holding(bad.contents)), bad.expected, bad.message));
        EXPECT_EQ(CRawKey("Devices").SubKeys(), (Names{"Headphones", "Microphone", "Speakers"}));
        EXPECT_EQ(CRawKey("Devices\\Speakers\\" + Id(1)).Text("HWID"), "");
        EXPECT_EQ(CRawKey("Devices\\Speakers\\" + Id(1) + "\\Store").Dword("kOvSet_Device3DDatabaseId"), 1u);
    }
}

TEST_F(Devices, AFailedWriteSparesADeviceThatWasThere)
{
    // No lasting store can be made under a volatile key.
    Platform::CRegistryKey device;
    ASSERT_EQ(CRawKey("Devices\\Speakers").Key().CreateKey(Common::Utf8ToWide(Id(2)), {.isVolatile = true}, device),
              Platform::kErrorSuccess);
    EXPECT_EQ(m_manager->ImportDeviceFromFile(m_file.Holding(DeviceFile(Id(2), "1"))), Result::CannotOpen);
    EXPECT_EQ(CRawKey("Devices\\Speakers").SubKeys(), (Names{Id(1), Id(2)}));
}

} // namespace
} // namespace OrvaneSettings
