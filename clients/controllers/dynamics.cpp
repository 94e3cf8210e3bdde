/*
 * Switches the limiter stage by a single setting, and turns the compressor's run of settings into
 * one block for its unit. Playback and capture share the compressor code: ids are written as the
 * playback ones, and Own shifts them to the run that starts at m_state. Apply configures the unit
 * first and then decides on its bypass.
 */
#include "clients/controllers/dynamics.h"

namespace OrvaneClients {
namespace {

constexpr std::size_t kBandCount = 5;
constexpr std::size_t kSettingsPerBand = kOvSet_Compressor2PreGainDB - kOvSet_Compressor1PreGainDB;
constexpr int kLastCompressorOffset = kOvSet_Compressor5Rate - kOvSet_CompressorState;
// Own needs both runs to have the same layout. This checks that they are equally long, not that
// the settings between come in the same order.
static_assert(kOvSet_CapMBComp5Rate - kOvSet_CapMBCompState == kLastCompressorOffset);

} // namespace

CLimiterController::CLimiterController(CXPEClient& client, SettingId state)
    : AStageController(client, {.stages = {u"limiter_stage"}, .watched = {state}, .fromDevice = {state}}),
      m_stage(FindNode<OrvaneXPE2::CXPEStage>(client, u"limiter_stage")), m_state(state)
{}

Result CLimiterController::Apply()
{
    bool state = false;
    // If the state cannot be read, the stage stays as it was.
    RETURN_IF_FAILED(m_settings.Read(m_state, state));
    return m_stage.SetEnabled(state);
}

CMBCompressorController::CMBCompressorController(CXPEClient& client, SettingId state)
    : AStageController(
          client, {.stages = {u"mbcompressor_stage"},
                   .watched = {client.Traits().masterState, {state, OffsetSetting(state, kLastCompressorOffset)}}}),
      m_unit(UnitOf(u"mbcompressor_stage/mbcompressor_section")), m_state(state)
{}

Result CMBCompressorController::Apply()
{
    // Bands that are refused must not keep it from being switched off.
    const Result configured = Configure();
    bool state = false;
    RETURN_IF_FAILED(m_settings.Read(m_state, state));
    return FirstFailure({configured, m_unit.Bypass(!(state && IsProcessing()))});
}

Result CMBCompressorController::Configure()
{
    SBP::MBCompressor::UserSettings block;
    float level = 0;
    float outputGainDb = 0;
    std::int32_t bandCount = 0;
    auto& bounds = block.afFreqBounds;
    // The arguments must follow the order of the ids. A failure here or in a band returns before
    // the unit is touched, so it keeps its former gain and bands.
    RETURN_IF_FAILED(m_settings.ReadRun(Own(kOvSet_CompressorLevel), level, outputGainDb, bandCount, bounds[0],
                                        bounds[1], bounds[2], bounds[3]));
    block.nBands = static_cast<std::uint64_t>(bandCount);

    for (std::size_t index = 0; index < kBandCount; ++index) {
        auto& band = block.aCompressor[index];
        float preGainDb = 0;
        float rate = 1;
        RETURN_IF_FAILED(m_settings.ReadRun(OffsetSetting(Own(kOvSet_Compressor1PreGainDB), index * kSettingsPerBand),
                                            preGainDb, band.fAttack, band.fRelease, band.fThresholddB,
                                            band.fReferencedB, rate));
        // The level blends between no compression and the full rate: level 0 gives a ratio of 1,
        // level 1 gives the rate itself, and a rate of 0.2 at level 0.5 gives 1 - 0.8 * 0.5 = 0.6.
        band.fRatio = 1 - (1 - rate) * level;
        band.fPreGain = DbToLinear(preGainDb);
    }
    RETURN_IF_FAILED(m_unit.SetGain(DbToLinear(outputGainDb)));
    return m_unit.WriteUserSettings(block);
}

} // namespace OrvaneClients
