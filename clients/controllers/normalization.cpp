/*
 * Computes one linear gain for the normalization unit as the product of a layout gain and a
 * factor. The base class looks up the layout gain from the client's masks.
 * CNormalizationStageController supplies the factor, multiplying in one reduction for each active
 * boost. It reads those boosts through pointers that it does not own, so their values must be
 * current when Apply runs.
 */
#include "clients/controllers/normalization.h"

#include <numbers>

namespace OrvaneClients {
namespace {

using namespace Common;

struct LayoutGain {
    ChannelMask input;
    ChannelMask output;
    float gain;
};

constexpr LayoutGain kLayoutGains[] = {
    {kLayout7Point1, kLayout5Point1, kHalfPower},
    {kLayout7Point1, kLayoutQuad, kHalfPower},
    {kLayout5Point1, kLayoutQuad, kHalfPower},
    {kLayout7Point1, kLayoutStereo, 0.5f},
    {kLayout5Point1, kLayoutStereo, std::numbers::inv_sqrt3_v<float>},
};

} // namespace

CNormalizationController::CNormalizationController(CXPEClient& client, std::vector<SettingRange> watched,
                                                   std::vector<SettingRange> fromDevice)
    : AStageController(client, {{u"normalization_stage"}, std::move(watched), std::move(fromDevice)}),
      m_unit(UnitOf(u"normalization_stage/normalization_section"))
{
    m_unit.DelayGainRises(kBlocksInFlight);
}

Result CNormalizationController::SetGain(float factor)
{
    // A pair of layouts that is not in the table gets `factor` alone. From 7.1 to stereo, a factor
    // of 0.8 gives 0.5 * 0.8 = 0.4.
    for (const LayoutGain& layout : kLayoutGains) {
        if (layout.input == m_client.InputMask() && layout.output == m_client.OutputMask())
            return m_unit.SetGain(layout.gain * factor);
    }
    return m_unit.SetGain(factor);
}

CNormalizationStageController::CNormalizationStageController(CXPEClient& client, const BoostSettings* bassBoost,
                                                             const BoostSettings* clarity)
    : CNormalizationController(client,
                               {kOvSet_OrvaneRenderState,
                                {kOvSet_BassBoostState, kOvSet_BassBoostGainFactor},
                                kOvSet_BassBoostDeboostFactor,
                                {kOvSet_ClarityState, kOvSet_ClarityVoiceGainFactor},
                                kOvSet_ClarityDeboostFactor},
                               {kOvSet_ClarityDeboostFactor}),
      m_bassBoost(bassBoost), m_clarity(clarity)
{}

Result CNormalizationStageController::Apply()
{
    float gain = 1;
    Result result = Deboost(m_bassBoost, kOvSet_BassBoostDeboostFactor, gain);
    if (!Failed(result))
        result = Deboost(m_clarity, kOvSet_ClarityDeboostFactor, gain);
    // The gain is set even after a failed read, with whatever reductions were gathered until then;
    // the read's failure is still the one reported.
    return FirstFailure({result, SetGain(gain)});
}

Result CNormalizationStageController::Deboost(const BoostSettings* boost, SettingId deboostFactor, float& gain)
{
    if (!boost)
        return Result::Ok;
    float share = 0;
    RETURN_IF_FAILED(m_settings.Read(deboostFactor, share));
    // `share` is the part of the boost, in decibels, that is taken back: 6 dB with a share of 0.5
    // gives -3 dB, a factor of about 0.71.
    if (boost->state && IsProcessing())
        gain *= DbToLinear(-boost->Db() * share);
    return Result::Ok;
}

Result CNormalizationStageController::CopySettingsFrom(AOrvaneSettingsBase& device)
{
    // A failure to copy this factor does not count, unlike the result of the base class, whose
    // scope lists the clarity factor.
    Ignore(m_settings.CopyFrom(device, kOvSet_BassBoostDeboostFactor));
    return AStageController::CopySettingsFrom(device);
}

} // namespace OrvaneClients
