/*
 * Checks which device's settings a stream follows, given its endpoint's form factor and other
 * properties, and when changes to those properties reach effects that are already open. Devices
 * are stored under ids that end in a number, and the number read back from the open stream tells
 * which was chosen: 0 is the fixture's headphones and 1 its speakers. Elsewhere noise is compared
 * on its way in and out, as equal output means that the effect leaves it alone.
 */
#include "tests/apo/apo_fixture.h"

#include "apo/effects/endpoint_identity.h"
#include "foundation/text.h"

namespace Testing {
namespace {

using Platform::kDisableEffectsKey;

class CUnreadableStore final : public CPropertyStore {
    HRESULT GetValue(const PROPERTYKEY& /*key*/, PROPVARIANT* /*value*/) override { return E_FAIL; }
};

class Endpoints : public ApoTest {
protected:
    /// A device whose id ends in `number`, so that a stream's `DeviceId` tells which one was found.
    static void AddDevice(const std::u16string& kind, int number, std::u16string_view hardwareId = {})
    {
        // Adding 100 and dropping the first digit pads to two places: 3 gives 103 and then 03, 10
        // gives 110 and then 10. So the number has to be from 0 to 99.
        const std::u16string path = uR"(OrvaneSettings\Devices\)" + kind + u"\\{00000000-0000-0000-0000-0000000000" +
                                    Common::Utf8ToWide(std::to_string(100 + number).substr(1)) + u"}";
        StoreText(path, u"HWID", hardwareId);
        ProductKey(path + u"\\Store");
    }

    /// Of the one open stream; -1 when it follows no device.
    static int DeviceNumber()
    {
        const std::string id = ValueOf(ProductKey(StreamPaths().at(0)), u"", u"DeviceId");
        // The id is a brace, 36 characters and another brace, so its last two digits are at 35 and
        // 36.
        return id.starts_with('{') ? std::stoi(id.substr(35, 2)) : -1;
    }

    int DeviceOf(const GUID& classId, CEndpoint& endpoint) const
    {
        CEffect effect;
        EXPECT_S_OK(Open(effect, classId, endpoint));
        return DeviceNumber();
    }
};

TEST_F(Endpoints, FindTheDeviceOfTheirFormFactor)
{
    AddDevice(u"SPDIF", 3);
    AddDevice(u"LineOut", 4);
    // Indexed by form factor, with the number of the expected device: headphones, 3, give 0 and
    // SPDIF, 8, gives 3. The last entry, 11, is past the defined form factors.
    constexpr int kRender[] = {1, 1, 4, 0, 1, 0, 0, 1, 3, 1, 1, 1};
    // Not device numbers, but the form factors that the conversion should return.
    constexpr int kCapture[] = {6, 6, 6, 6, 5, 5, 5, 6, 3, 6, 6, 6};

    CDebugLog log;
    for (std::uint32_t formFactor = 0; formFactor < std::size(kRender); ++formFactor) {
        SCOPED_TRACE(formFactor);
        EXPECT_EQ(DeviceOf(kGfxClassId, *MakeComObject<CEndpoint>(EndpointDescription{eRender, formFactor})),
                  kRender[formFactor]);
        EXPECT_EQ(log.Took("ConvertRenderFormFactor"), formFactor == 4 || formFactor == 11);

        // A capture stream does not tell its device; only the digital input shows, by being left alone.
        EXPECT_EQ(ConvertCaptureFormFactor(formFactor), FormFactor{kCapture[formFactor]});
        // Empties the log, as the call just above may have written to it and the check below is
        // about opening the effect.
        log.Took({});
        CEffect effect;
        ASSERT_S_OK(Open(effect, kLfxClassId, *MakeComObject<CEndpoint>(EndpointDescription{eCapture, formFactor})));
        const Signal noise = Noise(2 * kPeriodFrames, 1);
        EXPECT_EQ(RunThrough(effect, noise) == noise, formFactor == SPDIF);
        EXPECT_EQ(log.Took("ConvertCaptureFormFactor"), formFactor == 1 || formFactor == 3 || formFactor == 11);
    }
}

TEST_F(Endpoints, AreRefinedByTheirOtherProperties)
{
    AddDevice(u"HifiHeadphones", 9);
    AddDevice(u"HifiSpeakers", 10);
    AddDevice(u"HifiSpeakers", 11, u"ven_1234");
    const auto endpoint = MakeComObject<CEndpoint>(EndpointDescription{eRender, SPDIF});

    endpoint->EffectProperties().Set(kSpdifHeadphonesKey, 1U);
    EXPECT_EQ(DeviceOf(kLfxClassId, *endpoint), 9);
    // Text is not accepted as an override, so the SPDIF headphones still count.
    endpoint->EffectProperties().Set(kFormFactorOverrideKey, u"10");
    EXPECT_EQ(DeviceOf(kLfxClassId, *endpoint), 9);
    endpoint->EffectProperties().Set(kFormFactorOverrideKey, 10U);
    EXPECT_EQ(DeviceOf(kLfxClassId, *endpoint), 10);
    // The device's HWID, ven_1234, is found inside the endpoint's hardware id regardless of case,
    // and such a device goes before the one without.
    endpoint->Properties().Set(Platform::kHardwareIdKey, uR"(HDAUDIO\FUNC_01&VEN_1234)");
    EXPECT_EQ(DeviceOf(kLfxClassId, *endpoint), 11);
    endpoint->Properties().Set(Platform::kHardwareIdKey, {});
    EXPECT_EQ(DeviceOf(kLfxClassId, *endpoint), 0) << "nothing is found, and the client keeps the null GUID";
}

TEST_F(Endpoints, WithUnreadablePropertiesPassAudioThrough)
{
    const auto store = MakeComObject<CUnreadableStore>();
    const auto devices = MakeComObject<CDeviceCollection>(*m_headphones);
    // Filled in by hand, to give the component the unreadable stores in place of the endpoint's
    // own.
    APOInitSystemEffects data{sizeof(data), kLfxClassId, store.Get(), store.Get(), nullptr, devices.Get()};

    CDebugLog log;
    CEffect effect;
    ASSERT_S_OK(effect.Create(m_system.Component(), kLfxClassId));
    ASSERT_S_OK(effect.Object()->Initialize(sizeof(data), reinterpret_cast<BYTE*>(&data)));
    EXPECT_TRUE(log.Took("AudioDeviceProperties::GetFormFactorOverride"));
    ASSERT_S_OK(effect.Lock(Format(0x3), Format(0x3), kPeriodFrames));
    m_system.Devices().Enumerator().NotifyPropertyChanged(*m_headphones, kFormFactorOverrideKey);
    const Signal noise = Noise(2 * kPeriodFrames, 1);
    EXPECT_EQ(RunThrough(effect, noise), noise);
}

TEST_F(Endpoints, ChangeTheirDeviceAtTheNextBuffer)
{
    // The local effect obeys the stream gain and the global one the master gain, so on the
    // speakers each is 6 dB down, not 12.
    StoreFloat(kSpeakersStore, u"kOvSet_StreamOutputGainDB", -6);
    StoreFloat(kSpeakersStore, u"kOvSet_MasterOutputGainDB", -6);
    for (const GUID& classId : {kLfxClassId, kGfxClassId}) {
        CEffect effect;
        ASSERT_S_OK(Open(effect, classId, *m_headphones));
        const double headphonesDb = GainDb(effect);

        // The override is already in place but not announced, so an effect that answered to
        // another endpoint's notice would be found out by its gain.
        m_headphones->EffectProperties().Set(kFormFactorOverrideKey, 1U);
        m_system.Devices().Enumerator().NotifyPropertyChanged(*m_microphone, kFormFactorOverrideKey);
        EXPECT_NEAR(GainDb(effect), headphonesDb, 0.01) << "that was another endpoint";

        m_system.Devices().ChangeEffectProperty(*m_headphones, kFormFactorOverrideKey, 1U);
        // Nothing has been processed since the notice, so the stream is still with the headphones.
        // GainDb then runs audio through, and the switch happens.
        EXPECT_EQ(DeviceNumber(), 0);
        EXPECT_NEAR(GainDb(effect), headphonesDb - 6, 0.05);
        EXPECT_EQ(DeviceNumber(), 1);

        m_system.Devices().ChangeEffectProperty(*m_headphones, kFormFactorOverrideKey, {});
        EXPECT_NEAR(GainDb(effect), headphonesDb, 0.05) << "an empty value means headphones";
    }
}

TEST_F(Endpoints, TurnOffTheGlobalEffectAtOnceAndTheLocalOneFromItsNextStream)
{
    const Signal noise = Noise(4 * kPeriodFrames, 1);
    CEffect local;
    CEffect global;
    ASSERT_S_OK(Open(local, kLfxClassId, *m_headphones));
    ASSERT_S_OK(Open(global, kGfxClassId, *m_headphones));

    m_system.Devices().ChangeEffectProperty(*m_headphones, kDisableEffectsKey, 1U);
    // Opened after the change, unlike local, which therefore goes on processing.
    CEffect next;
    ASSERT_S_OK(Open(next, kLfxClassId, *m_headphones));
    EXPECT_NE(RunThrough(local, noise), noise);
    EXPECT_EQ(RunThrough(global, noise), noise);
    EXPECT_EQ(RunThrough(next, noise), noise);

    m_system.Devices().ChangeEffectProperty(*m_headphones, kDisableEffectsKey, 0U);
    EXPECT_NE(RunThrough(global, noise), noise);
}

} // namespace
} // namespace Testing
