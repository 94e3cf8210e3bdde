// A processing client binds one audio stream to one engine instance, and keeps that instance in step with the
// stream's settings.
//
// Its owner calls `Init`; then, at every lock of the stream, `SetStreamFormat`, `Restart`, `SetSettingsSource`,
// `SetDeviceManager`, `LoadSignalProcessingSettings`, `SetDeviceGuid` and `UpdateDevice`; then `Process` for each
// buffer; and `Release` at the end. It takes no lock, so no two calls may overlap. No call lets an exception out.
#pragma once

#include "clients/client_settings.h"
#include "clients/graphs/graphs.h"
#include "engine/framework/signal_types.h"
#include "foundation/wave_converter.h"

#include <memory>

namespace OrvaneXPE2 {
class COrvaneXPE;
}

namespace OrvaneSettings {
class AOrvaneSettingsBaseDevice;
class CDeviceManagerRegistry;
} // namespace OrvaneSettings

namespace OrvaneClients {

class AStageController;

/// What sets one kind of client apart in the steps that they all share. The defaults are those of playback.
struct ClientTraits {
    EGraph graph;
    ClientKind kind = ClientKind::Render; ///< whose modified settings it takes
    SettingId batchWriteState = kOvSet_RenderBatchWriteState;
    SettingId masterState = kOvSet_OrvaneRenderState;
    SettingId manualDeviceState = kOvSet_OrvaneRenderManualDeviceState;
    SettingId manualDeviceId = kOvSet_OrvaneRenderManualDeviceId;
    std::span<const SettingRange> deviceChoice = {}; ///< the settings whose change has the device updated
    std::span<const SettingRange> ignored = {};      ///< meant for another client of the same kind
    bool bindsSideAsBack = false;                    ///< its graph knows 5.1 only with back speakers
    OrvaneXPE2::ChannelMask ownChannels = 0;         ///< speakers that its graph uses for channels of its own
    bool loadsAtFirstBuffer = false;                 ///< even when its owner has loaded the settings already
    bool logsFormatFailures = true;
    const char* processContext;
    const char16_t* loadFailedText = u"Cannot Load Render Signal Processing settings";
    const char16_t* updateFailedText = u"Cannot update Render  Signal Processing settings";
    const char16_t* unmanagedFormat;
};

class CXPEClient {
public:
    virtual ~CXPEClient();
    CXPEClient(const CXPEClient&) = delete;
    CXPEClient& operator=(const CXPEClient&) = delete;

    // These two, and the destructor of a client that was not released, change the engine's process-wide registry:
    // the owner serialises them over all clients.

    /// Creates the engine instance and the controllers, afresh if there were any. A failure leaves neither.
    Result Init();
    Result Release();
    bool IsInitialised() const { return m_engine != nullptr; }

    /// A format that is refused leaves the client as it was.
    Result SetStreamFormat(const WAVEFORMATEXTENSIBLE& input, const WAVEFORMATEXTENSIBLE& output);

    // Neither is owned, and either may be null. Without readable settings the stream plays with its effects off.
    void SetSettingsSource(COrvaneSettingsStreamRegistry* source) { m_settings.SetSource(source); }
    void SetDeviceManager(const CDeviceManagerRegistry* manager) { m_deviceManager = manager; }

    /// Has every controller apply all its settings. `Process` does so itself after a new format, if nobody has.
    Result LoadSignalProcessingSettings();

    /// The device whose settings `UpdateDevice` takes over, unless the user has chosen one by hand.
    void SetDeviceGuid(const GUID& id) { m_deviceGuid = id; }
    Result UpdateDevice();

    /// Runs interleaved float frames, and on every sixth call takes up modified settings first. A null input is
    /// silence. It fails only without an engine or a format, and then leaves `output` alone.
    Result Process(float* output, const float* input, std::size_t frames);

    /// Takes at most eight modified settings.
    Result UpdateSignalProcessingSettings();

    Result ResetEngine();

    /// For a new lock of the same stream: the audio starts again from silence, with the settings as they are. It
    /// allocates, and so belongs to set-up.
    Result Restart();

    /// Keeps a render client's effects off, from the next reading of its master state.
    void SetForcedOff(bool forcedOff) { m_forcedOff = forcedOff; }

    /// Whether effects may sound.
    virtual bool IsProcessingEnabled() const { return m_processingState; }

    // For the controllers, and the callbacks of the processors.

    OrvaneXPE2::COrvaneXPE& Engine() const { return *m_engine; }

    /// Whether the next processing call reads settings, and so may use the heap.
    bool ReadsSettingsNext() const;
    CClientSettings& Settings() { return m_settings; }
    const ClientTraits& Traits() const { return m_traits; }

    /// The speakers as they are bound, which is never empty.
    OrvaneXPE2::ChannelMask InputMask() const;
    OrvaneXPE2::ChannelMask OutputMask() const;

    /// Has every controller's `OnDeferredSetting` called after the next update.
    void Defer(SettingId id) { m_deferred.set(static_cast<std::size_t>(id)); }

protected:
    explicit CXPEClient(const ClientTraits& traits);

    virtual void CreateStageControllers() = 0;

    /// What the client reads for itself, before its controllers do.
    virtual Result LoadClientSettings();

    /// Gives whether `id` is one of the settings that the client follows itself.
    virtual bool HandleClientSetting(SettingId id);

    /// `device` is null when there is none with that id.
    virtual Result FollowDevice(const GUID& id, AOrvaneSettingsBaseDevice* device);
    /// The device that `UpdateDevice` would follow, if it is known.
    AOrvaneSettingsBaseDevice* FindDevice();
    void CopyDeviceSettings(AOrvaneSettingsBase& device);

    virtual Result ReadProcessingState();
    Result ReadBatchWriteState();
    Result RequireEngine(std::string_view context) const;

    /// The order of the calls is that of every call on the controllers.
    template <class Controller, class... Args>
    Controller& AddController(Args&&... args)
    {
        auto controller = std::make_unique<Controller>(std::forward<Args>(args)...);
        Controller& added = *controller;
        m_controllers.push_back(std::move(controller));
        return added;
    }

    /// As the stream's format gives it.
    std::uint32_t StreamInputMask() const { return m_streamInputMask; }

    bool m_processingState = false;
    bool m_forcedOff = false;

private:
    Result SetFormat(const WAVEFORMATEXTENSIBLE& input, const WAVEFORMATEXTENSIBLE& output);
    Result AdaptToRate(std::uint32_t rate);
    Result UpdateActiveStage();
    Result SetControllersNeutral();
    Result SetUpEngine();
    GUID ChooseDevice();
    AOrvaneSettingsBaseDevice* FindDevice(const GUID& id) const;
    void TakeModifiedSettings();

    /// Gives whether the update may go on to another setting.
    bool Offer(SettingId id);

    const ClientTraits& m_traits;
    OrvaneXPE2::COrvaneXPE* m_engine = nullptr; ///< owned, through the engine's registry
    std::vector<std::unique_ptr<AStageController>> m_controllers;
    CClientSettings m_settings;
    const CDeviceManagerRegistry* m_deviceManager = nullptr;
    GUID m_deviceGuid{};

    std::uint32_t m_streamInputMask = Common::kLayoutStereo;
    // They vouch for the sample formats. The buffers themselves are floats, and go to the engine as they are.
    Common::CWaveToFloatConverter m_WaveToFloatConverter;
    Common::CFloatToWaveConverter m_FloatToWaveConverter;
    bool m_hasFormat = false;

    bool m_loadPending = false;
    bool m_batchWriteState = false;
    std::uint32_t m_callCounter = 0;
    SettingSet m_shared; ///< the settings that more than one controller watches
    SettingSet m_deferred;
};

} // namespace OrvaneClients
