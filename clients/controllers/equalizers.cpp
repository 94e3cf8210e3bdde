/*
 * Feeds the graphic equaliser and two sets of parametric filters from their settings. The graphic
 * one keeps its band gains in m_block, so that a change to one band needs only that band to be
 * read again. The parametric ones collect their filters afresh on each Apply, through ReadFilter,
 * and send them through WriteFilters, which falls back on default filters if the unit refuses
 * them. They differ in how they take a filter that cannot be read: the correction goes on without
 * it, while the communication filters are bypassed as a whole.
 */
#include "clients/controllers/equalizers.h"

#include "clients/global_client.h"
#include "engine/processors/filters/biquad.h"

#include <algorithm>

namespace OrvaneClients {
namespace {

using SignalPrimitives::BiQuadType;

// The bands' ids must be consecutive, since an id's distance from the first is its index in the
// block.
constexpr SettingRange kBands{kOvSet_EQ31HzGainDB, kOvSet_EQ16kHzGainDB};

/// The first of a filter's settings, which are its state, frequency, Q and gain; and its type, unless it is a peak.
struct FilterSettings {
    SettingId state;
    SettingId type = kNoSetting;
};

// Only the first and the last have a type setting; the others leave it at kNoSetting and stay
// peaks.
constexpr FilterSettings kCorrectionFilters[] = {
    {kOvSet_CorrectionParametricEqFilter1State, kOvSet_CorrectionParametricEqFilter1Type},
    {kOvSet_CorrectionParametricEqFilter2State},
    {kOvSet_CorrectionParametricEqFilter3State},
    {kOvSet_CorrectionParametricEqFilter4State},
    {kOvSet_CorrectionParametricEqFilter5State},
    {kOvSet_CorrectionParametricEqFilter6State},
    {kOvSet_CorrectionParametricEqFilter7State},
    {kOvSet_CorrectionParametricEqFilter8State},
    {kOvSet_CorrectionParametricEqFilter9State},
    {kOvSet_CorrectionParametricEqFilter10State, kOvSet_CorrectionParametricEqFilter10Type},
};

constexpr FilterSettings kCommunicationFilters[] = {
    {kOvSet_CommunicationFilter1State}, {kOvSet_CommunicationFilter2State}, {kOvSet_CommunicationFilter3State},
    {kOvSet_CommunicationFilter4State}, {kOvSet_CommunicationFilter5State},
};

/// A filter that is off, or cannot be read, does nothing.
Result ReadFilter(CClientSettings& settings, const FilterSettings& ids, BiQuadParameters& filter)
{
    bool state = false;
    auto type = static_cast<std::int32_t>(BiQuadType::Peaking);
    BiQuadParameters read;
    const Result result = settings.ReadRun(ids.state, state, read.frequency, read.shape, read.gain);
    // A type that cannot be read leaves the filter a peak and does not count as a failure.
    if (!Failed(result) && ids.type != kNoSetting)
        Ignore(settings.Read(ids.type, type));

    read.type = static_cast<BiQuadType>(type);
    filter = state && !Failed(result) ? read : BiQuadParameters();
    return result;
}

} // namespace

Result WriteFilters(CSectionUnit& unit, std::vector<BiQuadParameters> filters)
{
    SBP::BiQuad::UserSettings block{.aParameters = std::move(filters)};
    const Result result = unit.WriteUserSettings(block);
    if (Failed(result)) {
        // The number of filters stays the same; only their values go back to the defaults. The
        // caller still gets the first write's failure, whatever becomes of the second.
        std::ranges::fill(block.aParameters, BiQuadParameters{});
        Ignore(unit.WriteUserSettings(block));
    }
    return result;
}

Result SetFiltersNeutral(CSectionUnit& unit)
{
    RETURN_IF_FAILED(unit.Bypass(true));
    // The unit itself is asked how many filters it holds, so that as many default ones replace
    // them. This way the function serves units of different sizes.
    const std::size_t count = unit.ReadUserSettings<SBP::BiQuad::UserSettings>()->aParameters.size();
    return WriteFilters(unit, std::vector<BiQuadParameters>(count));
}

CEqualizerController::CEqualizerController(CXPEClient& client)
    : AStageController(client,
                       {.stages = {u"equalizer_stage"},
                        .watched = {kOvSet_OrvaneRenderState, kOvSet_DolbyPluginState, kOvSet_EQState, kBands}}),
      m_unit(UnitOf(u"equalizer_stage/equalizer"))
{}

Result CEqualizerController::Apply()
{
    for (SettingId id = kBands.first; id <= kBands.last; id = OffsetSetting(id, 1))
        ReadBand(id);
    return Configure();
}

Result CEqualizerController::OnSettingModified(SettingId id)
{
    // The state settings concern the whole equaliser, so they take the full path, which reads the
    // bands again too. For a band, the other gains in m_block are still those last read.
    if (!IsInRanges(id, {&kBands, 1}))
        return Apply();
    ReadBand(id);
    return Configure();
}

void CEqualizerController::ReadBand(SettingId id)
{
    float& gainDb = m_block.afDBGain[static_cast<std::size_t>(id - kBands.first)];
    // Sets the band flat instead of keeping its previous gain, and the failure is not passed on.
    if (Failed(m_settings.Read(id, gainDb)))
        gainDb = 0;
}

Result CEqualizerController::Configure()
{
    bool state = false;
    RETURN_IF_FAILED(m_settings.Read(kOvSet_EQState, state));
    const bool isOn = state && IsProcessing();
    RETURN_IF_FAILED(m_unit.Bypass(!isOn));
    // While the equaliser is off, new gains gather in m_block only. The next Configure that finds
    // it on writes them together.
    return isOn ? m_unit.WriteUserSettings(m_block) : Result::Ok;
}

CCorrectionEqController::CCorrectionEqController(CXPEClientRenderGlobal& client)
    : AStageController(
          client,
          {.stages = {u"parametric_eq_stage"},
           .watched = {kOvSet_OrvaneRenderState,
                       {kOvSet_CorrectionParametricEqState, kOvSet_CorrectionStateDependsOnRenderState}},
           .fromDevice = {{kOvSet_CorrectionParametricEqState, kOvSet_CorrectionParametricEqFilter1GainDb},
                          {kOvSet_CorrectionParametricEqFilter2State, kOvSet_CorrectionParametricEqFilter10GainDb},
                          kOvSet_CorrectionParametricEqFilter1Type,
                          {kOvSet_CorrectionParametricEqFilter10Type, kOvSet_CorrectionStateDependsOnRenderState}}}),
      m_global(client), m_unit(UnitOf(u"parametric_eq_stage/filter_section"))
{}

Result CCorrectionEqController::Apply()
{
    bool state = false;
    RETURN_IF_FAILED(m_settings.Read(kOvSet_CorrectionParametricEqState, state));

    // First, so that filters that are refused cannot keep it from being switched off.
    RETURN_IF_FAILED(m_unit.Bypass(!(state && m_global.IsCorrectionActive())));

    std::vector<BiQuadParameters> filters;
    // The new element is filled at once, before another emplace_back could move it. A filter that
    // fails stays in the list as a default one, so those after it keep their places.
    for (const FilterSettings& ids : kCorrectionFilters)
        Ignore(ReadFilter(m_settings, ids, filters.emplace_back()));
    return WriteFilters(m_unit, std::move(filters));
}

CCommunicationFilterController::CCommunicationFilterController(CXPEClient& client)
    : AStageController(client, {.stages = {u"filter_stage"},
                                .watched = {kOvSet_OrvaneRenderCommunicationsState,
                                            {kOvSet_CommunicationFilterState, kOvSet_CommunicationFilter5GainDb}}}),
      m_unit(UnitOf(u"filter_stage/filter_section"))
{}

Result CCommunicationFilterController::Apply()
{
    bool state = false;
    std::vector<BiQuadParameters> filters;
    Result read = m_settings.Read(kOvSet_CommunicationFilterState, state);
    for (const FilterSettings& ids : kCommunicationFilters) {
        // After the first failure no further filter is read, because the incomplete list will not
        // be used.
        if (!Failed(read))
            read = ReadFilter(m_settings, ids, filters.emplace_back());
    }
    // A failed reading ends in the bypass, and the result is then that of Bypass, not of the
    // reading.
    if (Failed(read) || !state || !IsProcessing())
        return m_unit.Bypass(true);

    // The filters go in before the bypass is lifted, so that the old ones are not heard. If they
    // are refused, the bypass stays as it was.
    RETURN_IF_FAILED(WriteFilters(m_unit, std::move(filters)));
    return m_unit.Bypass(false);
}

} // namespace OrvaneClients
