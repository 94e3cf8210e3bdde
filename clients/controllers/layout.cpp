/*
 * Picks, from the stream's input and output masks and a few settings, which alternative sections
 * of a stage are enabled. The widening and fold-back controllers do so through Switch, with
 * conditions that exclude each other. CDownmixSelector edits the stage's bits itself and pairs the
 * choice with a gain on centre and subwoofer. CUpmixController chooses no section: it writes its
 * settings to one unit as a block.
 */
#include "clients/controllers/layout.h"

#include "engine/processors/spatial/upmix.h"

#include <algorithm>

namespace OrvaneClients {
namespace {

using Common::kLayout5Point1;
using Common::kLayoutQuad;
using Common::kLayoutStereo;

/// Beyond half of any sample rate, and well within an integer.
constexpr float kHighestCutoffHz = 1e6f;

} // namespace

Result CDownmixSelector::Select(ChannelMask output) const
{
    constexpr std::array kLayouts{kLayoutStereo, kLayoutQuad, kLayout5Point1};
    // An output outside the list makes find return the end, so `chosen` becomes 3 and selects the
    // fourth section.
    const auto chosen = static_cast<std::size_t>(std::ranges::find(kLayouts, output) - kLayouts.begin());
    const std::size_t first = m_stereo.IndexInParent();
    // Covers the four neighbouring alternatives and nothing else. With the stereo section at index
    // 2 the mask is 15 << 2, bits 2 to 5; for 5.1 `chosen` is 2, so of these only bit 4 ends up
    // set, and the stage's other bits stay as they were.
    const std::uint64_t alternatives = (OrvaneXPE2::Bit(kLayouts.size() + 1) - 1) << first;

    OrvaneXPE2::CXPEStage& stage = m_stereo.Stage();
    RETURN_IF_FAILED(
        stage.SetEnabledChildren((stage.GetEnabledChildren() & ~alternatives) | OrvaneXPE2::Bit(first + chosen)));

    // Without speakers of their own, centre and subwoofer go to both sides.
    return m_middleGain.SetGain(output == kLayoutStereo || output == kLayoutQuad ? kHalfPower : 1);
}

CUpmixController::CUpmixController(CXPEClient& client)
    : AStageController(client,
                       {.stages = {u"fft_fwd_upmix_clarity_stage", u"upmix_stage", u"fft_rev_upmix_clarity_stage"},
                        .watched = {kOvSet_OrvaneRenderState,
                                    kOvSet_DolbyPluginState,
                                    {kOvSet_AmbientExtractSmoothSec, kOvSet_CenterExtractSmoothSec}}}),
      m_unit(UnitOf(u"upmix_stage/upmix"))
{}

Result CUpmixController::Apply()
{
    SBP::UpMix8FromAny::UserSettings block;
    // Starts from the default, because the result of the read below is ignored and the block is
    // written either way.
    auto cutoffHz = Describe(kOvSet_LowFreqExtractFreqHz).defaultValue.As<float>();
    Ignore(m_settings.ReadRun(kOvSet_AmbientExtractSmoothSec, block.fAmbientSmoothTime, block.fAmbientExtractFactor,
                              cutoffHz, block.fCenterSmoothTime));
    // Converting a negative, NaN or too large float to an unsigned integer is undefined, so it is
    // bounded first: -5 and NaN give 0, 3e9 gives 1000000.
    block.uLowFreqExtractFreq = cutoffHz > 0 ? static_cast<std::uint32_t>(std::min(cutoffHz, kHighestCutoffHz)) : 0;
    return m_unit.WriteUserSettings(block);
}

CWideningController::CWideningController(CXPEClient& client)
    : AStageController(client,
                       {.stages = {u"widening_stage"},
                        .watched = {kOvSet_OrvaneRenderState, kOvSet_DolbyPluginState, kOvSet_StereoWideningState}})
{}

Result CWideningController::Apply()
{
    const Result read = m_settings.Read(kOvSet_StereoWideningState, m_state);
    const bool isWide =
        m_state && IsProcessing() && m_client.InputMask() == kLayoutStereo && m_client.OutputMask() == kLayoutStereo;
    return FirstFailure({read, Switch({{Section(u"widening_stage/widening"), isWide},
                                       {Section(u"widening_stage/no_widening"), !isWide}})});
}

CNoUpmixDownmixController::CNoUpmixDownmixController(CXPEClient& client)
    : AStageController(client, {.stages = {u"no_upmix_downmix_stage", u"gain_norm_before_downmix_to_20_stage"},
                                .watched = {kOvSet_OrvaneRenderState, kOvSet_DolbyPluginState, kOvSet_UpmixState}})
{}

Result CNoUpmixDownmixController::Apply()
{
    const Result read = m_settings.Read(kOvSet_UpmixState, m_upmixState);
    const ChannelMask input = m_client.InputMask();
    // Stereo into 7.1 with upmix off folds, as 8 speakers exceed 2; stereo into stereo does not. A
    // quadraphonic input can fold too, but matches neither section below and passes through.
    const bool folds = !(m_upmixState && IsProcessing()) &&
                       OrvaneXPE2::CountBits(m_client.OutputMask()) > OrvaneXPE2::CountBits(input);
    const bool toStereo = folds && input == kLayoutStereo;
    const bool to5Point1 = folds && input == kLayout5Point1;

    RETURN_IF_FAILED(Switch({{Section(u"no_upmix_downmix_stage/downmix_To_20_section"), toStereo},
                             {Section(u"no_upmix_downmix_stage/downmix_To_51_section"), to5Point1},
                             {Section(u"no_upmix_downmix_stage/passthrough_section"), !toStereo && !to5Point1}}));
    CStageSection& middleGain = Section(u"gain_norm_before_downmix_to_20_stage/passthtough_section");
    return FirstFailure({read, middleGain.SetGain(toStereo ? kHalfPower : 1)});
}

// Watches no setting, since the choice depends on the output mask alone.
CDownmixController::CDownmixController(CXPEClient& client)
    : AStageController(client, {.stages = {u"downmix_stage", u"pre_downmix_center_sub_normalization_stage"}}),
      m_downmix(Section(u"downmix_stage/downmix_to_20_section"),
                Section(u"pre_downmix_center_sub_normalization_stage/gain_section"))
{}

} // namespace OrvaneClients
