// The controller of virtual surround and reverberation, and of the plain downmix that takes virtual surround's place.
#pragma once

#include "clients/controllers/layout.h"

#include <optional>

namespace OrvaneClients {

class CXPEClientRender;

enum class ESpatialStages { All, DownmixOnly };

class CSpatialStageController final : public AStageController {
public:
    CSpatialStageController(CXPEClientRender& client, ESpatialStages stages);

    Result SetNeutral() override;
    Result Apply() override;
    Result OnSettingModified(SettingId id) override;
    bool EndsUpdate(SettingId id) const override { return id == kOvSet_ReverbFilterId; }
    Result CopySettingsFrom(AOrvaneSettingsBase& device) override;

private:
    Result UpdateChannelPosition();
    Result UpdateReverbDelay();
    Result UpdateReverbGain();
    Result ReadStates();
    Result UpdateSections();
    Result RefreshChoices();
    Result SwitchSections(bool isSpatial, bool hasReverb);
    Result UpdateReverbFilters();

    /// Has `fill` write the taps of the left and the right side, and installs both.
    template <class Fill>
    Result InstallTaps(Fill fill);

    bool IsLikelyToNeedMemory();
    Result ReserveMemory();

    CXPEClientRender& m_render;
    ESpatialStages m_stages;
    CDownmixSelector m_downmix;
    CStageSection& m_reverb;
    CStageSection& m_surround;
    CSectionUnit& m_lowPass;

    // As last read: one path must be chosen even when they cannot be.
    bool m_speakerSurroundState = false;
    bool m_headphoneSurroundState = false;
    bool m_wideningState = false;
    bool m_reverbState = false;

    std::optional<std::int32_t> m_room; ///< the one that is installed
    bool m_isOpening = true;            ///< nothing has been applied at this rate yet
};

} // namespace OrvaneClients
