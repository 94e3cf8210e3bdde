/*
 * Exercises the reading and writing of settings in one registry key, and of the bitsets there that
 * tell each kind of client what has changed. The tests drive m_io and check it through m_raw,
 * which sees the same key as plain names and bytes, so an error made alike by writer and reader
 * still shows. A write stores a value and sets a bit; a successful read or IgnoreModification
 * clears it. Other tests plant damaged values or sets and expect a result code, a default or a
 * repaired set.
 */
#include "settings/registry/settings_io.h"

#include "tests/settings/tree_fixture.h"

#include <limits>

namespace OrvaneSettings {
namespace {

using namespace Testing;

class Store : public CTreeFixture {
protected:
    // The base has built the tree, and m_raw and m_io are open, before this body runs. Clearing
    // the sets here lets a test see only the modifications that it makes itself.
    Store() { m_io.ClearModifiedSettingsBitsets(); }

    SettingId NextModified()
    {
        SettingId id{};
        EXPECT_OK(m_io.GetNextModified(ClientKind::Render, SettingClass::Control, id));
        return id;
    }

    // Declared before m_io, whose initialiser takes the key from here; in the other order it would
    // use an unbuilt object.
    CRawKey m_raw{"Streams\\1"};
    COrvaneSettingsIOBaseRegistry m_io{m_raw.Key(), COrvaneSettingsIOBaseRegistry::Sync::Enabled};
};

TEST_F(Store, EncodesEveryKindOfValue)
{
    EXPECT_OK(m_io.WriteSetting(kOvSet_EQState, true));
    EXPECT_OK(m_io.WriteSetting(kOvSet_ReverbFilterId, -2));
    EXPECT_OK(m_io.WriteSetting(kOvSet_EQ1kHzGainDB, 100.0f));
    EXPECT_OK(m_io.WriteSetting(kOvSet_SonicMapperBloc1Bars, std::array{FloatPair{1, -2}}));
    EXPECT_OK(m_io.WriteSetting(kOvSet_DeviceOptimizationFilterFL, std::array{0.5f, 2.0f}));
    EXPECT_OK(m_io.WriteSetting(kOvSet_OrvaneDeviceId, std::u16string_view(u"abc").substr(0, 2)));
    EXPECT_OK(m_io.WriteSetting(kOvSet_StreamApplicationName, u""));
    EXPECT_TRUE(m_log.Reported(m_io.WriteSetting(kOvSet_Device3DDatabaseFilter, Bytes(9493, 7)), Result::Ok,
                               "Error ByteArray to big for registry : 9493"));

    EXPECT_EQ(m_raw.Dword("kOvSet_EQState"), 1u);
    EXPECT_EQ(m_raw.Dword("kOvSet_ReverbFilterId"), 0xFFFFFFFEu);
    EXPECT_EQ(m_raw.Dword("kOvSet_EQ1kHzGainDB"), 0x42C80000u);
    // Each of these has a second value, named with Count appended. It counts elements, not bytes:
    // one pair of floats is 8 bytes and counts 1, while "ab" counts 3 and an empty text 1, since
    // the terminator is included.
    const struct {
        std::string name;
        Bytes bytes;
        std::uint32_t count;
    } counted[] = {
        {"kOvSet_SonicMapperBloc1Bars", {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}, 1},
        {"kOvSet_DeviceOptimizationFilterFL", {0, 0, 0, 0x3F, 0, 0, 0, 0x40}, 2},
        {"kOvSet_OrvaneDeviceId", {'a', 0, 'b', 0, 0, 0}, 3},
        {"kOvSet_StreamApplicationName", {0, 0}, 1},
        {"kOvSet_Device3DDatabaseFilter", Bytes(9493, 7), 9493},
    };
    for (const auto& expected : counted) {
        EXPECT_EQ(m_raw.Binary(expected.name), expected.bytes) << expected.name;
        EXPECT_EQ(m_raw.Dword(expected.name + "Count"), expected.count) << expected.name;
    }

    // Another object has only the key to go by. A gain beyond its bounds is kept.
    COrvaneSettingsIOBaseRegistry other(m_raw.Key());
    // The lowest byte of 0x100 is zero, so a reader that looked at one byte would see false.
    m_raw.SetDword("kOvSet_EQState", 0x100);
    EXPECT_TRUE(Read<bool>(other, kOvSet_EQState));
    EXPECT_EQ(Read<std::int32_t>(other, kOvSet_ReverbFilterId), -2);
    EXPECT_EQ(Read<float>(other, kOvSet_EQ1kHzGainDB), 100.0f);
    EXPECT_EQ(Read<std::vector<float>>(other, kOvSet_DeviceOptimizationFilterFL), (std::vector{0.5f, 2.0f}));
    EXPECT_TRUE(Read<std::u16string>(other, kOvSet_OrvaneDeviceId) == u"ab");
    EXPECT_EQ(Read<Bytes>(other, kOvSet_Device3DDatabaseFilter), Bytes(9493, 7));
}

TEST_F(Store, WhatIsMissingOrNotFiniteReadsAsTheDefault)
{
    EXPECT_EQ(Read<std::vector<FloatPair>>(m_io, kOvSet_SonicMapperBloc2Bars).size(), 24u);
    EXPECT_EQ(Read<float>(m_io, kOvSet_CompressorLevel), 0.55f);
    // The write is accepted and only the read falls back. One bad element spoils the whole array:
    // {0.5, bad} reads as the one-element default {1.0}, not with the bad element patched.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_OK(m_io.WriteSetting(kOvSet_CompressorLevel, bad));
        EXPECT_EQ(Read<float>(m_io, kOvSet_CompressorLevel), 0.55f);
        EXPECT_OK(m_io.WriteSetting(kOvSet_DeviceOptimizationFilterFL, std::array{0.5f, bad}));
        EXPECT_EQ(Read<std::vector<float>>(m_io, kOvSet_DeviceOptimizationFilterFL), std::vector{1.0f});
    }
}

TEST_F(Store, TooLittleRoomGivesTheCountAndLeavesTheSettingModified)
{
    EXPECT_OK(m_io.WriteSetting(kOvSet_OrvaneRenderManualDeviceId, u"four"));
    std::u16string room = u"?????";
    std::size_t length = 0;
    // "four" needs five characters with its terminator, so this room is one short. The length
    // still comes back as 4, without the terminator, and a caller can make room for length + 1 and
    // retry.
    EXPECT_EQ(m_io.ReadSetting(kOvSet_OrvaneRenderManualDeviceId, std::span(room).first(4), length),
              Result::OutOfBounds);
    EXPECT_EQ(length, 4u);
    EXPECT_TRUE(room == u"?????");
    EXPECT_EQ(NextModified(), kOvSet_OrvaneRenderManualDeviceId);

    EXPECT_OK(m_io.ReadSetting(kOvSet_OrvaneRenderManualDeviceId, room, length));
    EXPECT_TRUE(room == std::u16string(u"four") + u'\0');
    EXPECT_EQ(NextModified(), kNoSetting);
}

TEST_F(Store, RefusesACountThatTheDataDoesNotBearOut)
{
    // As text: 3 characters need 6 bytes, a huge count can overflow when multiplied by the element
    // size, 0 leaves out even the terminator, "ab" has no terminator, and 3 bytes cut the second
    // character in half. As floats, none of the counts fits its bytes: 2 would need 8.
    const std::pair<std::uint32_t, Bytes> cases[] = {
        {3, {'a', 0, 0, 0}}, {0xFFFFFFFF, {'a', 0, 0, 0}}, {0, {'a', 0, 0, 0}}, {2, {'a', 0, 'b', 0}}, {2, {'a', 0, 0}},
    };
    for (const auto& [count, bytes] : cases) {
        SCOPED_TRACE(count);
        for (const std::string name : {"kOvSet_OrvaneDeviceId", "kOvSet_DeviceOptimizationFilterFL"}) {
            m_raw.SetDword(name + "Count", count);
            m_raw.SetBinary(name, bytes);
        }
        std::u16string text;
        std::vector<float> taps;
        EXPECT_EQ(m_io.ReadSetting(kOvSet_OrvaneDeviceId, text), Result::CannotRead);
        EXPECT_EQ(m_io.ReadSetting(kOvSet_DeviceOptimizationFilterFL, taps), Result::CannotRead);
    }

    // The count is still 2 from the last case, so only 'a' and its terminator are taken; the five
    // bytes after them are ignored.
    m_raw.SetBinary("kOvSet_OrvaneDeviceId", {'a', 0, 0, 0, 'x', 0, 'x', 0, 'x'});
    EXPECT_TRUE(Read<std::u16string>(m_io, kOvSet_OrvaneDeviceId) == u"a") << "padding may follow a text";
}

TEST_F(Store, ChecksIdStateAndTypeBeforeTheRegistry)
{
    // A refused write must leave no trace, neither a value nor a count. kOvSet_EQState is refused
    // because it holds a bool and gets an int.
    const std::uint32_t valueCount = m_raw.ValueCount();
    for (const SettingId id : {kNoSetting, static_cast<SettingId>(-1), kOvSet_BassBoostType, kOvSet_EQState})
        EXPECT_EQ(m_io.WriteSetting(id, 1), Result::NotSupported);
    EXPECT_EQ(m_raw.ValueCount(), valueCount);

    float value = 0;
    m_raw.SetDword("kOvSet_EQState", 1);
    EXPECT_EQ(m_io.ReadSetting(kOvSet_EQState, value), Result::NotSupported);
    EXPECT_EQ(m_io.IgnoreModification(kNoSetting), Result::InvalidParameter);
    m_raw.SetText("kOvSet_EQ1kHzGainDB", "3");
    EXPECT_EQ(m_io.ReadSetting(kOvSet_EQ1kHzGainDB, value), Result::InvalidParameter);
}

TEST_F(Store, MarksEachSettingInTheSetOfItsClient)
{
    m_raw.SetBinary("ModifiedRender", Bits(40, {93})); // by another writer
    for (const SettingId id : {kOvSet_EQState, kOvSet_CorrectionStateDependsOnRenderState, kOvSet_CaptureMute,
                               kOvSet_OrvaneRenderCommunicationsState, kOvSet_CommunicationCompressorState})
        EXPECT_OK(m_io.WriteSetting(id, true));
    EXPECT_OK(m_io.WriteSetting(kOvSet_SourceAudioMask, 63));
    EXPECT_OK(m_io.WriteSetting(kOvSet_VUMeterEnergyFL, -3.0f));
    EXPECT_OK(m_io.WriteSetting(kOvSet_SonicMapperOpacity, 1.0f));

    // A set is split at setting 320: 40 bytes hold bits 0 to 319, the extended 64 bytes hold the
    // rest, less 320. So kOvSet_CorrectionStateDependsOnRenderState, number 412, is bit 92 of the
    // extended half. Bit 93, planted beforehand, must survive the writes.
    EXPECT_EQ(m_raw.Binary("ModifiedRender"), Bits(40, {92, 93}));
    EXPECT_EQ(m_raw.Binary("ModifiedRenderExtended"), Bits(64, {92}));
    EXPECT_EQ(m_raw.Binary("ModifiedCapture"), Bits(40, {91}));
    EXPECT_EQ(m_raw.Binary("ModifiedCaptureExtended"), Bits(64, {}));
    EXPECT_EQ(m_raw.Binary("ModifiedRenderCommunication"), Bits(40, {317}));
    EXPECT_EQ(m_raw.Binary("ModifiedRenderCommunicationExtended"), Bits(64, {0}));

    // The lowest number comes first and stays next until it is read or ignored: 92, then 93, then
    // 412.
    EXPECT_EQ(NextModified(), kOvSet_EQState);
    EXPECT_TRUE(Read<bool>(m_io, kOvSet_EQState));
    EXPECT_EQ(NextModified(), kOvSet_EQ31HzGainDB);
    EXPECT_OK(m_io.IgnoreModification(kOvSet_EQ31HzGainDB));
    EXPECT_EQ(NextModified(), kOvSet_CorrectionStateDependsOnRenderState);
    EXPECT_EQ(m_raw.Binary("ModifiedRender"), Bits(40, {}));

    EXPECT_EQ(Read<std::int32_t>(m_io, kOvSet_SourceAudioMask), 63);
    EXPECT_EQ(m_raw.Binary("ModifiedMonitor"), Bits(40, {219}));
}

TEST_F(Store, CopesWithDamagedSets)
{
    m_raw.SetBinary("ModifiedRender", Bits(40, {93}));
    m_raw.Remove("ModifiedRenderExtended");
    // With one half missing, the write discards the whole mask: bit 93 is lost, and both halves
    // are made anew with bit 92 alone.
    EXPECT_TRUE(m_log.Reported(m_io.WriteSetting(kOvSet_EQState, true), Result::Ok,
                               "SetModified: Error when GetBitsetValue ModifiedRender reset mask (error: 14) !"));
    EXPECT_EQ(m_raw.Binary("ModifiedRender"), Bits(40, {92}));
    EXPECT_EQ(m_raw.Binary("ModifiedRenderExtended"), Bits(64, {}));

    m_raw.SetDword("ModifiedRender", 1);
    EXPECT_EQ(m_io.IgnoreModification(kOvSet_EQState), Result::InvalidParameter);
    EXPECT_EQ(NextModified(), kNoSetting) << "or a client would ignore it for ever";

    // With every bit set, those of other clients included, ignoring still comes to an end. The first rewrite drops
    // the bits that no render client takes, and leaves those past the last setting alone.
    m_raw.SetBinary("ModifiedRender", Bytes(40, 0xFF));
    m_raw.SetBinary("ModifiedRenderExtended", Bytes(64, 0xFF));
    EXPECT_OK(m_io.IgnoreModification(kOvSet_EQState));
    EXPECT_EQ(m_raw.Binary("ModifiedRender").value().at(7), 0x3F) << "of settings 56 to 63, the last two absent";
    EXPECT_EQ(m_raw.Binary("ModifiedRenderExtended").value().back(), 0xFF);
    // The bound turns an ignore that clears nothing into a failed check below instead of an
    // endless loop.
    for (std::size_t step = 0; step < kSettingCount && NextModified() != kNoSetting; ++step)
        EXPECT_OK(m_io.IgnoreModification(NextModified()));
    EXPECT_EQ(NextModified(), kNoSetting);
}

TEST_F(Store, AReadThatClearsNothingDoesNotWriteTheSet)
{
    m_raw.SetBinary("ModifiedRender", {1}); // a write would bring it to its full size
    Read<bool>(m_io, kOvSet_EQState);
    EXPECT_EQ(m_raw.Binary("ModifiedRender"), Bytes{1});
}

} // namespace
} // namespace OrvaneSettings
