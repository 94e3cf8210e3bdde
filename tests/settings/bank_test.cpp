#include "settings/settings_bank.h"

#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <cmath>

namespace OrvaneSettings {
namespace {

TEST(Catalogue, KeepsTheIdsNamesAndValuesThatTheCompanionKnows)
{
    const struct {
        int id;
        std::u16string_view name;
        float defaultValue, minimum, maximum;
    } cases[] = {
        {19, u"kOvSet_CompressorLevel", 0.55f, 0, 1},
        {47, u"kOvSet_Compressor4ThresholdDB", -36, -70, 0},
        {137, u"kOvSet_CapMBComp1AttackSec", 0.375f, 0, 10},
        {210, u"kOvSet_ChannelPositionRearRight71", -150, -180, -120},
        {291, u"kOvSet_SonicMapperBloc4SmoothTime", 1, 0.1f, 1.3f},
        {293, u"kOvSet_SonicMapperOpacity", 0, 0.6f, 1},
        {358, u"kOvSet_CommunicationFilter4Q", 3.46f, 0.5f, 10},
        {407, u"kOvSet_CorrectionParametricEqFilter10FreqHz", 16000, 20, 20000},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.id);
        const SettingDescriptor& row = kCatalogue.at(expected.id);
        EXPECT_TRUE(row.name == expected.name);
        EXPECT_EQ(row.defaultValue.As<float>(), expected.defaultValue);
        EXPECT_EQ(row.minimum.As<float>(), expected.minimum);
        EXPECT_EQ(row.maximum.As<float>(), expected.maximum);
    }
    EXPECT_TRUE(std::signbit(Describe(kOvSet_ChannelPositionFrontRight20).maximum.As<float>()));
}

TEST(Catalogue, AccessorsRefuseUnknownIds)
{
    Testing::CLogCapture log;
    auto target = ClientKind::Render;
    EXPECT_OK(CSettingsBank::ReadSettingDevice(kOvSet_CaptureMute, target));
    for (const SettingId id : {kNoSetting, static_cast<SettingId>(-1)})
        EXPECT_TRUE(log.Reported(CSettingsBank::ReadSettingDevice(id, target), Result::InvalidParameter,
                                 "OrvaneSettings::CSettingsBank::ReadSettingDevice"));
    EXPECT_EQ(target, ClientKind::Capture);
}

class Bank : public testing::Test {
protected:
    SettingId FirstModified() const { return m_bank.GetFirstModified(ClientKind::Render, SettingClass::Control); }
    void ClearModified() { EXPECT_OK(m_bank.SetModified(ClientKind::Render, {})); }

    CSettingsBank m_bank;
    Testing::CLogCapture m_log;
};

TEST_F(Bank, KeepsASetForEachClientAndClass)
{
    EXPECT_EQ(FirstModified(), kOvSet_RenderBatchWriteState);
    EXPECT_EQ(m_bank.GetFirstModified(ClientKind::Identity, SettingClass::Reported), kOvSet_StreamApplicationName);
    EXPECT_EQ(m_bank.GetFirstModified(ClientKind::OutputDevice, SettingClass::Control), kNoSetting);
    EXPECT_EQ(m_bank.SetModified(ClientKind{7}, {}), Result::OutOfBounds);

    // Of a capture setting, a reported one, an absent one and one of its own, the set takes only the last.
    EXPECT_OK(m_bank.SetModified(ClientKind::Render, SettingSet().set(1).set(5).set(62).set(412)));
    EXPECT_EQ(FirstModified(), kOvSet_CorrectionStateDependsOnRenderState);
    EXPECT_EQ(m_bank.GetFirstModified(ClientKind::Capture, SettingClass::Control), kOvSet_CaptureBatchWriteState);
}

TEST_F(Bank, OnlyOtherBitsModifyAScalarButEveryWriteModifiesAnArray)
{
    ClearModified();
    EXPECT_OK(m_bank.RWOperation(kOvSet_EQ1kHzGainDB, ValueType::Float, SettingValue::Of(0.0f)));
    EXPECT_EQ(FirstModified(), kNoSetting);
    EXPECT_OK(m_bank.RWOperation(kOvSet_EQ1kHzGainDB, ValueType::Float, SettingValue::Of(-0.0f)));
    EXPECT_EQ(FirstModified(), kOvSet_EQ1kHzGainDB);

    ValueBuffer buffer;
    EXPECT_OK(m_bank.RWOperation(kOvSet_EQ1kHzGainDB, ValueType::Float, buffer));
    EXPECT_EQ(buffer.value.bits, 0x80000000u);
    EXPECT_EQ(FirstModified(), kNoSetting);

    constexpr SettingId kFilter = kOvSet_DeviceOptimizationFilterFL;
    EXPECT_OK(m_bank.RWOperation(kFilter, ValueType::FloatArray, Describe(kFilter).defaultValue));
    EXPECT_EQ(FirstModified(), kFilter);
}

TEST_F(Bank, RefusesAbsentSettingsAndWrongTypes)
{
    ValueBuffer buffer;
    EXPECT_EQ(m_bank.RWOperation(kOvSet_BassBoostType, ValueType::Integer, buffer), Result::NotSupported);
    EXPECT_EQ(m_bank.RWOperation(kNoSetting, ValueType::Integer, SettingValue::Of(1)), Result::NotSupported);
    EXPECT_FALSE(m_log.Contains("Forbiden function call!"));

    EXPECT_TRUE(m_log.Reported(m_bank.RWOperation(kOvSet_RenderBatchWriteState, ValueType::Float, buffer),
                               Result::NotSupported, "Forbiden function call!"));
    EXPECT_EQ(FirstModified(), kOvSet_OrvaneRenderManualDeviceState);
}

TEST_F(Bank, TellsTheRoomNeededAndKeepsItsValueWhenMemoryRunsOut)
{
    std::vector<FloatPair> bars(30, {1, 2});
    {
        const Testing::CHeapProbe probe(0);
        EXPECT_EQ(m_bank.RWOperation(kOvSet_SonicMapperBloc1Bars, ValueType::PairArray,
                                     SettingValue{.data = bars.data(), .count = bars.size()}),
                  Result::OutOfMemory);
    }

    ValueBuffer buffer{bars.data(), 10};
    EXPECT_EQ(m_bank.RWOperation(kOvSet_SonicMapperBloc1Bars, ValueType::PairArray, buffer), Result::OutOfBounds);
    EXPECT_EQ(buffer.value.count, 24u);
    EXPECT_EQ(bars[0], (FloatPair{1, 2}));

    buffer.capacity = 24;
    EXPECT_OK(m_bank.RWOperation(kOvSet_SonicMapperBloc1Bars, ValueType::PairArray, buffer));
    EXPECT_EQ(std::ranges::count(bars, FloatPair{}), 24);
}

} // namespace
} // namespace OrvaneSettings
