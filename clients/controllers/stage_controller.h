// A stage controller binds some of a client's settings to nodes of its graph.
//
// Reading a setting clears its modification. So a controller watches every setting that it reads, and applies each
// wherever it reads it; the client sees to it that other controllers that watch the same setting are told.
#pragma once

#include "clients/client.h"
#include "engine/engine.h"
#include "foundation/signal/decibels.h"

namespace OrvaneXPE2::SBP {}

namespace OrvaneClients {

namespace SBP = OrvaneXPE2::SBP;
using OrvaneXPE2::ChannelMask;
using OrvaneXPE2::CSectionUnit;
using OrvaneXPE2::CStageSection;
using SignalPrimitives::DbToLinear;

/// 1/sqrt(2), which keeps the power of a channel that is shared between two speakers.
inline constexpr float kHalfPower = 0.70710677f;

/// The blocks in which a change at the start of a stream's graph has reached the gains at its end: two of lag, and one
/// that the overlap of spectra adds. A gain there that rose any sooner would meet audio that is still boosted.
inline constexpr std::size_t kBlocksInFlight = 3;

/// The node at `path`, which the client's graph must have.
template <class Node>
Node& FindNode(const CXPEClient& client, std::u16string_view path)
{
    return *client.Engine().FindByPath<Node>(path);
}

/// Within the setting's bounds; NaN gives its minimum.
float ClampToCatalogue(SettingId id, float value);

struct ControllerScope {
    std::vector<std::u16string_view> stages;
    std::vector<SettingRange> watched = {};
    std::vector<SettingRange> fromDevice = {}; ///< scalars, in the order in which they are copied
};

class AStageController {
public:
    virtual ~AStageController() = default;
    AStageController(const AStageController&) = delete;
    AStageController& operator=(const AStageController&) = delete;

    /// A stage that no controller names does not run.
    std::span<const std::u16string_view> GetStageNames() const { return m_stages; }
    const SettingSet& GetWatchedSettings() const { return m_watched; }

    /// Makes its units leave the audio alone, with settings that are valid at any rate. They stay so until settings
    /// can be read. It switches no section.
    virtual Result SetNeutral() { return Result::Ok; }

    /// Reads all its settings and configures its nodes.
    virtual Result Apply() = 0;

    /// Called for the watched settings.
    virtual Result OnSettingModified(SettingId /*id*/) { return Apply(); }

    /// Whether that setting costs so much that the client should take no other in the same audio call.
    virtual bool EndsUpdate(SettingId /*id*/) const { return false; }

    /// Takes over the settings that depend on the device, and applies them.
    virtual Result CopySettingsFrom(AOrvaneSettingsBase& device);

    virtual Result OnDeferredSetting(SettingId /*id*/) { return Result::Ok; }

protected:
    AStageController(CXPEClient& client, ControllerScope scope);

    struct NodeState {
        OrvaneXPE2::AXPEComponent& node;
        bool enabled;
    };

    /// Enables and disables nodes as one change of the layout.
    Result Switch(std::initializer_list<NodeState> states) const;

    /// Runs `unit` at `gain` if `isOn`, and otherwise bypasses it.
    static Result SetGainOrBypass(CSectionUnit& unit, bool isOn, float gain);

    CStageSection& Section(std::u16string_view path) const { return FindNode<CStageSection>(m_client, path); }

    /// The first unit of that section.
    CSectionUnit& UnitOf(std::u16string_view section) const { return Section(section).GetUnit(); }

    bool IsProcessing() const { return m_client.IsProcessingEnabled(); }

    CXPEClient& m_client;
    CClientSettings& m_settings;

private:
    std::vector<std::u16string_view> m_stages;
    SettingSet m_watched;
    std::vector<SettingRange> m_fromDevice;
};

} // namespace OrvaneClients
