/*
 * Drives virtual surround, reverberation and the downmix of a render stream from settings and
 * channel masks. Apply runs every update step, while OnSettingModified runs just those that a
 * setting touches. The steps share m_room, which holds a value only while a real room is
 * installed, and the four states last read. Filters must be updated before sections, because
 * UpdateSections enables reverberation only if m_room is set. InstallTaps and SwitchSections
 * change the graph inside the engine's Reconfigure.
 */
#include "clients/controllers/spatial.h"

#include "clients/controllers/equalizers.h"
#include "clients/data/embedded_data.h"
#include "clients/render_client.h"
#include "engine/processors/routing/delay.h"
#include "engine/processors/spatial/dynamic_3d_fir.h"
#include "foundation/log.h"

#include <algorithm>

namespace OrvaneClients {
namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr BiQuadParameters kSubwooferLowPass{.type = SignalPrimitives::BiQuadType::LowPass, .frequency = 177};

// Serves both as a watched range and as the base for indexing: a position's place in the `degrees`
// array is its id minus `first`.
constexpr SettingRange kPositions{kOvSet_ChannelPositionFrontLeft20, kOvSet_ChannelPositionSideRight71};

/// The angle of each source: front left and right, centre, back left and right, side left and right.
/// `kNoSetting` is straight ahead.
using SourceAngles = std::array<SettingId, 7>;

SourceAngles AnglesFor(ChannelMask input)
{
    constexpr SettingId kLeft = kOvSet_ChannelPositionFrontLeft71;
    constexpr SettingId kRight = kOvSet_ChannelPositionFrontRight71;
    constexpr SettingId kCenter = kOvSet_ChannelPositionCenter71;
    constexpr SettingId kBackLeft = kOvSet_ChannelPositionRearLeft71;
    constexpr SettingId kBackRight = kOvSet_ChannelPositionRearRight71;
    constexpr SettingId kSideLeft = kOvSet_ChannelPositionSideLeft71;
    constexpr SettingId kSideRight = kOvSet_ChannelPositionSideRight71;

    // For stereo only the front and side sources get angles of their own; centre and back stay
    // straight ahead.
    if (input == Common::kLayoutStereo)
        return {kLeft, kRight, kNoSetting, kNoSetting, kNoSetting, kSideLeft, kSideRight};

    // The upmix shares each surround channel of 5.1 between back and side; both halves belong in one place.
    if (input == Common::kLayout5Point1)
        return {kLeft, kRight, kCenter, kSideLeft, kSideRight, kSideLeft, kSideRight};
    return {kLeft, kRight, kCenter, kBackLeft, kBackRight, kSideLeft, kSideRight};
}

ControllerScope SpatialScope(ESpatialStages stages)
{
    ControllerScope scope{.stages = {u"gain_normalization_entry_stage", u"mix_sub_center_stage",
                                     u"fft_fwd_spat_rev_stage", u"reverb_downmix_stage", u"fft_rev_spat_rev_stage"},
                          .watched = {kOvSet_OrvaneRenderState,
                                      kOvSet_DolbyPluginState,
                                      {kOvSet_SpkVirtualSurroundState, kOvSet_StereoWideningState},
                                      {kOvSet_ReverbState, kOvSet_ReverbDelaySec},
                                      kPositions}};
    if (stages == ESpatialStages::All)
        scope.stages.insert(scope.stages.end(), {u"mono_mix_reverb_stage", u"delay_mono_reverb_stage",
                                                 u"mix_reverb_to_front_stage", u"lowpass_stage"});
    return scope;
}

} // namespace

CSpatialStageController::CSpatialStageController(CXPEClientRender& client, ESpatialStages stages)
    : AStageController(client, SpatialScope(stages)), m_render(client), m_stages(stages),
      m_downmix(Section(u"reverb_downmix_stage/downmix_71_to_20_section"),
                Section(u"gain_normalization_entry_stage/gain_norm_center_sub_section")),
      m_reverb(Section(u"reverb_downmix_stage/rev_fir")),
      m_surround(Section(u"fft_rev_spat_rev_stage/spat_dyn3D_section")),
      m_lowPass(UnitOf(u"lowpass_stage/biquad_section"))
{}

Result CSpatialStageController::SetNeutral()
{
    // Makes the next Apply consider reserving memory again.
    m_isOpening = true;
    RETURN_IF_FAILED(m_lowPass.Bypass(true));
    return WriteFilters(m_lowPass, {kSubwooferLowPass, kSubwooferLowPass});
}

Result CSpatialStageController::Apply()
{
    // The flag is cleared whether or not memory is reserved, so there is one attempt for each
    // SetNeutral. Running out of memory here does not stop the stream from being set up. This must
    // precede the updates below: it leaves silent taps and provisional sections behind, which
    // UpdateReverbFilters and UpdateSections then replace.
    if (std::exchange(m_isOpening, false) && IsLikelyToNeedMemory())
        Ignore(CatchOutOfMemory("CSpatialStageController::ReserveMemory", [this] { return ReserveMemory(); }));

    // A step that fails stops no other: when its setting is put right, only that step is taken again.
    return FirstFailure(
        {UpdateChannelPosition(), UpdateReverbDelay(), UpdateReverbGain(), UpdateReverbFilters(), UpdateSections()});
}

Result CSpatialStageController::OnSettingModified(SettingId id)
{
    switch (id) {
    case kOvSet_OrvaneRenderState:
    case kOvSet_DolbyPluginState:
        return Apply();
    case kOvSet_ReverbFilterId:
        // The order matters: a newly installed room must be in m_room before the sections are
        // chosen.
        return FirstFailure({UpdateReverbFilters(), UpdateSections()});
    case kOvSet_ReverbGainDB:
    case kOvSet_ReverbGainFactor:
        return UpdateReverbGain();
    case kOvSet_ReverbDelaySec:
        return UpdateReverbDelay();
    default:
        if (IsInRanges(id, {&kPositions, 1}))
            return UpdateChannelPosition();
        // A unit that a switch brings back returns with what was chosen for it, whichever setting came first.
        return FirstFailure({RefreshChoices(), UpdateSections()});
    }
}

Result CSpatialStageController::RefreshChoices()
{
    if (m_stages == ESpatialStages::DownmixOnly)
        return Result::Ok;
    std::int32_t room = 0;
    Ignore(m_settings.Read(kOvSet_ReverbFilterId, room));
    // Loads only a valid room that differs from the installed one. If room 3 is installed and
    // still set, nothing happens, which avoids the engine reset that UpdateReverbFilters would
    // make; an id out of range is passed over here without a report.
    const Result rooms = GetEmbeddedDataSet(room, 0) && room != m_room ? UpdateReverbFilters() : Result::Ok;
    return FirstFailure({rooms, m_render.RefreshBase()});
}

Result CSpatialStageController::CopySettingsFrom(AOrvaneSettingsBase& device)
{
    // Another kind of device has another switch for virtual surround.
    return FirstFailure({m_settings.CopyFrom(device, kOvSet_ReverbGainFactor), UpdateReverbGain(), UpdateSections()});
}

Result CSpatialStageController::UpdateChannelPosition()
{
    // Every position is read before anything is written, so one failed read leaves the unit with
    // its previous angles.
    std::array<float, kPositions.last - kPositions.first + 1> degrees{};
    for (std::size_t index = 0; index < degrees.size(); ++index) {
        if (const Result result = m_settings.Read(OffsetSetting(kPositions.first, index), degrees[index]);
            Failed(result)) {
            Log(LogLevel::Trace, u"CXPEClientRender::UpdateChannelPosition() error on before "
                                 u"m_pDyn3DSection->GetUnit()->WriteProcessSettings(&userSettings)");
            return result;
        }
    }

    SBP::Dynamic3DFIR::UserSettings block;
    const SourceAngles angles = AnglesFor(m_client.InputMask());
    for (std::size_t source = 0; source < angles.size(); ++source) {
        // Sources without a setting keep the block's initial azimuth. A setting two ids after the
        // first takes degrees[2]; 30 degrees become about 0.524 radians.
        if (angles[source] != kNoSetting)
            block.aStreamCoordinates[source].fAzimuth =
                degrees[static_cast<std::size_t>(angles[source] - kPositions.first)] * kRadiansPerDegree;
    }
    return m_surround.GetUnit().WriteUserSettings(block);
}

Result CSpatialStageController::UpdateReverbDelay()
{
    float delaySec = 0;
    RETURN_IF_FAILED(m_settings.Read(kOvSet_ReverbDelaySec, delaySec));
    return UnitOf(u"delay_mono_reverb_stage/delay_section")
        .WriteUserSettings(SBP::Delay::UserSettings{OrvaneXPE2::SBPPeriod::Seconds(delaySec)});
}

Result CSpatialStageController::UpdateReverbGain()
{
    float gainDb = 0;
    float factor = 1;
    RETURN_IF_FAILED(m_settings.ReadRun(kOvSet_ReverbGainDB, gainDb, factor));
    // The factor scales decibels, not amplitude: -6 dB with a factor of 0.5 gives -3 dB, about
    // 0.71. A factor of 0 therefore means unity gain, not silence.
    return m_reverb.SetGain(DbToLinear(factor * gainDb));
}

Result CSpatialStageController::ReadStates()
{
    // All four reads are made even if an early one fails, so each state is as fresh as it can be.
    return FirstFailure({m_settings.Read(kOvSet_SpkVirtualSurroundState, m_speakerSurroundState),
                         m_settings.Read(kOvSet_HpVirtualSurroundState, m_headphoneSurroundState),
                         m_settings.Read(kOvSet_StereoWideningState, m_wideningState),
                         m_settings.Read(kOvSet_ReverbState, m_reverbState)});
}

Result CSpatialStageController::UpdateSections()
{
    const Result read = ReadStates();
    // The client names the switch that applies to its device; only that one of the two surround
    // states counts.
    const bool onSpeakers = m_render.VirtualSurroundSetting() == kOvSet_SpkVirtualSurroundState;
    const bool hasSurround = IsProcessing() && (onSpeakers ? m_speakerSurroundState : m_headphoneSurroundState);
    const bool isStereoSource = m_client.InputMask() == Common::kLayoutStereo;
    // Virtual surround needs a stereo output, and a stereo source needs widening switched on as
    // well. So 5.1 into stereo is spatial with surround alone, while stereo into stereo is not.
    const bool isSpatial =
        hasSurround && (!isStereoSource || m_wideningState) && m_client.OutputMask() == Common::kLayoutStereo;

    // Without a room the filters would add the dry signal once more.
    const bool hasReverb = IsProcessing() && m_reverbState && m_room;

    RETURN_IF_FAILED(m_client.Engine().Reconfigure([&] { return SwitchSections(isSpatial, hasReverb); }));
    // The low-pass follows the surround switch and the source, not `isSpatial`, so the output
    // layout has no say in it. A failed read is reported only here, after the sections have been
    // chosen from the last known states.
    return FirstFailure({read, m_lowPass.Bypass(!hasSurround || isStereoSource)});
}

Result CSpatialStageController::SwitchSections(bool isSpatial, bool hasReverb)
{
    // The reverberation joins the front channels before they leave the spectrum, or else after virtual surround.
    const bool reverbToFront = hasReverb && !isSpatial;
    // Sections that stand in for each other get opposite conditions. With reverberation and
    // surround, fft_rev_spat runs and the front mix passes through; with reverberation alone it is
    // the other way round; with neither, both are idle.
    RETURN_IF_FAILED(Switch({
        {Section(u"mono_mix_reverb_stage/mix_section"), hasReverb},
        {Section(u"mix_sub_center_stage/mix_section"), isSpatial},
        {Section(u"mix_sub_center_stage/passthrough_section"), !isSpatial},
        {m_reverb, hasReverb},
        {Section(u"mix_reverb_to_front_stage/mix_reverb_to_front_section"), reverbToFront},
        {Section(u"mix_reverb_to_front_stage/passthrough_reverb_to_front_section"), !reverbToFront},
        {Section(u"fft_rev_spat_rev_stage/fft_rev_downmix"), !isSpatial},
        {m_surround, isSpatial},
        {Section(u"fft_rev_spat_rev_stage/fft_rev_spat"), hasReverb && isSpatial},
    }));
    // Virtual surround needs the separate channels, so 7.1 is passed although the output is
    // stereo. That layout is not in the selector's list, which picks the fourth section and a
    // middle gain of 1.
    return m_downmix.Select(isSpatial ? Common::kLayout7Point1 : m_client.OutputMask());
}

Result CSpatialStageController::UpdateReverbFilters()
{
    // Starts one past the last valid id, so if the read leaves it untouched, the range check below
    // reports it and falls back to room 0.
    std::int32_t room = kEmbeddedRoomCount;
    Ignore(m_settings.Read(kOvSet_ReverbFilterId, room));
    if (!GetEmbeddedDataSet(room, 0)) {
        Ignore(ReportError("OrvaneSettings::ReverbFilterDatabase::Long2EReverbFilterId", Result::OutOfBounds,
                           u"Reverb filter Id: %l not in [0,%d]", room, kEmbeddedRoomCount - 1));
        room = 0;
    }
    // The id has been checked and reported by now, but no taps are loaded. m_room thus stays empty
    // in this mode, which keeps reverberation off in UpdateSections.
    if (m_stages == ESpatialStages::DownmixOnly)
        return Result::Ok;

    // Installing a room resets the engine, and settings that wait for a reset count on that.
    if (room == m_room)
        return m_client.ResetEngine();

    RETURN_IF_FAILED(InstallTaps([room](std::int32_t side, OrvaneXPE2::CFilterDataSet& dataSet) {
        return dataSet.SetPackedTaps(GetPackedRoom(room, side));
    }));
    // Set only once both sides are in. After a failure m_room stays empty, so the next
    // UpdateSections leaves reverberation off and the next update tries the room again.
    m_room = room;
    return Result::Ok;
}

// The definition can stand here, after its first use, because all calls are in this file. `fill`
// is called with side 0 for left and 1 for right.
template <class Fill>
Result CSpatialStageController::InstallTaps(Fill fill)
{
    const auto install = [&](std::int32_t side, std::u16string_view path) {
        return fill(side, *m_reverb.FindByPath<OrvaneXPE2::CFilterDataSet>(path));
    };
    // Cleared before anything changes, since a failure on the right side could leave the two sides
    // with different rooms.
    m_room.reset();
    return m_client.Engine().Reconfigure([&] {
        RETURN_IF_FAILED(install(0, u"reverb_left/reverbL/FIRBase"));
        return install(1, u"reverb_right/reverbR/FIRBase");
    });
}

/// All but the plain stereo streams, of which a machine has many, and which must stay small.
bool CSpatialStageController::IsLikelyToNeedMemory()
{
    if (m_stages == ESpatialStages::DownmixOnly)
        return false;
    std::int32_t room = 0;
    // Failed reads do not matter here: the states keep their last values and `room` has its
    // default. This also refreshes the members that UpdateSections uses.
    Ignore(FirstFailure({ReadStates(), m_settings.Read(kOvSet_ReverbFilterId, room)}));
    // A source with more than two channels counts even with every effect off, as does a stereo
    // source with a room other than 0 chosen.
    return m_speakerSurroundState || m_headphoneSurroundState || m_reverbState || room != 0 ||
           OrvaneXPE2::CountBits(m_client.InputMask()) > 2;
}

/// The first touch of the megabytes that a long room takes would make an audio call late. So, while the stream opens,
/// the dearest case is laid out once; units keep their large buffers when they go out of use.
Result CSpatialStageController::ReserveMemory()
{
    const auto longestSilence = [](std::int32_t /*side*/, OrvaneXPE2::CFilterDataSet& dataSet) {
        // Reuses the data set's spare buffer and fills it with zeros up to the length of the
        // longest embedded room.
        Common::AlignedVector<float> taps = dataSet.TakeSpareTaps();
        taps.assign(std::ranges::max(kEmbeddedRoomTaps), 0.0f);
        return dataSet.SetTaps(std::move(taps));
    };
    // Comes first, so that it is in force before the sections laid out below are switched off
    // again.
    m_client.Engine().KeepMemoryOutOfUse(true);
    // Twice, since a data set has two buffers that take turns.
    RETURN_IF_FAILED(InstallTaps(longestSilence));
    RETURN_IF_FAILED(InstallTaps(longestSilence));
    // Reverberation is switched on regardless of its setting, and virtual surround wherever the
    // output would allow it. UpdateSections makes the real choice later in the same Apply.
    return m_client.Engine().Reconfigure(
        [this] { return SwitchSections(m_client.OutputMask() == Common::kLayoutStereo, true); });
}

} // namespace OrvaneClients
