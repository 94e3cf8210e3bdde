/*
 * Keeps the taps of a left and a right FIR filter in step with the settings, and bypasses both
 * units unless correction is wanted. Loading and bypassing are separate steps, so flipping a
 * switch does not reload taps. CopySettingsFrom brings the filters over from a device's settings
 * and then applies them.
 */
#include "clients/controllers/optimization.h"

#include "clients/global_client.h"

namespace OrvaneClients {
namespace {

constexpr std::size_t kMaxTaps = 4096;

} // namespace

COptimizationFirController::COptimizationFirController(CXPEClientRenderGlobal& client)
    : AStageController(client, {.stages = {u"fft_fwd_optimization_stage", u"optimization_convo_stage",
                                           u"fft_rev_optimization_stage"},
                                .watched = {kOvSet_OrvaneRenderState,
                                            {kOvSet_OptimizationFilterState, kOvSet_DeviceOptimizationFilterFR},
                                            {kOvSet_CorrectionState, kOvSet_CorrectionStateDependsOnRenderState}}}),
      m_global(client), m_section(Section(u"optimization_convo_stage/optimization_fir"))
{}

Result COptimizationFirController::Apply()
{
    return FirstFailure({LoadFilters(), SetBypass()});
}

Result COptimizationFirController::OnSettingModified(SettingId id)
{
    if (id == kOvSet_OrvaneRenderState)
        return Apply();
    // A change to either filter reloads both sides; any other setting that arrives here can only
    // affect the bypass.
    return EndsUpdate(id) ? LoadFilters() : SetBypass();
}

bool COptimizationFirController::EndsUpdate(SettingId id) const
{
    return id == kOvSet_DeviceOptimizationFilterFL || id == kOvSet_DeviceOptimizationFilterFR;
}

Result COptimizationFirController::CopySettingsFrom(AOrvaneSettingsBase& device)
{
    RETURN_IF_FAILED(m_settings.CopyFrom(device, kOvSet_UseDeviceOptimizationFilter));
    // One buffer serves both filters in turn, and `count` limits what is written, so leftovers of
    // a longer left filter never reach the right one.
    std::vector<float> taps(kMaxTaps);
    for (const SettingId id : {kOvSet_DeviceOptimizationFilterFL, kOvSet_DeviceOptimizationFilterFR}) {
        std::size_t count = 0;
        RETURN_IF_FAILED(device.ReadSetting(id, taps, count));
        RETURN_IF_FAILED(m_settings.Write(id, std::span(taps).first(count)));
    }
    // The copy has succeeded by now, so a failure to apply is not reported as a failure to copy.
    Ignore(Apply());
    return Result::Ok;
}

Result COptimizationFirController::LoadFilters()
{
    return m_client.Engine().Reconfigure([this] {
        // Both loads run before FirstFailure looks at the results, so a bad left filter does not
        // keep the right one from loading.
        return FirstFailure({LoadFilter(kOvSet_DeviceOptimizationFilterFL, u"optimization_left/optimizationL/FIR"),
                             LoadFilter(kOvSet_DeviceOptimizationFilterFR, u"optimization_right/optimizationR/FIR")});
    });
}

Result COptimizationFirController::LoadFilter(SettingId id, std::u16string_view dataSet)
{
    Common::AlignedVector<float> taps(kMaxTaps);
    std::size_t count = 0;
    RETURN_IF_FAILED(m_settings.ReadElements(id, taps, count));
    // Cuts the buffer down to the elements read; otherwise the filter would be given all 4096
    // taps.
    taps.resize(count);
    return m_section.FindByPath<OrvaneXPE2::CFilterDataSet>(dataSet)->SetTaps(std::move(taps));
}

Result COptimizationFirController::SetBypass()
{
    bool deviceHasFilters = false;
    bool state = false;
    // A failed read returns before the units are touched, so they keep their present bypass.
    RETURN_IF_FAILED(m_settings.Read(kOvSet_UseDeviceOptimizationFilter, deviceHasFilters));
    RETURN_IF_FAILED(m_settings.Read(kOvSet_OptimizationFilterState, state));
    return Bypass(!(deviceHasFilters && state && m_global.IsCorrectionActive()));
}

Result COptimizationFirController::Bypass(bool bypass)
{
    return FirstFailure({m_section.GetUnit(0).Bypass(bypass), m_section.GetUnit(1).Bypass(bypass)});
}

} // namespace OrvaneClients
