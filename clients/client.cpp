/*
 * Drives one stream's engine and carries changes of settings to it. `Init` builds the engine and
 * the controllers; a load then has every controller apply its settings, and later updates offer
 * modified settings one by one to the client and to the controllers that watch them. Deferred
 * settings are delivered at the end of an update. Trouble with settings is reported or ignored so
 * that the audio goes on, whereas a failure in set-up undoes the whole `Init`.
 */
#include "clients/client.h"

#include "clients/controllers/stage_controller.h"
#include "foundation/guid_text.h"
#include "foundation/log.h"
#include "settings/device_manager.h"

namespace OrvaneClients {
namespace {

constexpr std::uint32_t kInitialBlockFrames = 512;
constexpr std::uint32_t kCallsPerUpdate = 6;
constexpr std::size_t kSettingsPerUpdate = 8;

} // namespace

CXPEClient::CXPEClient(const ClientTraits& traits) : m_traits(traits) {}

CXPEClient::~CXPEClient()
{
    Ignore(Release());
}

Result CXPEClient::Init()
{
    Ignore(Release());
    const Result result = CatchOutOfMemory("CXPEClient::Init", [this] { return SetUpEngine(); });
    if (Failed(result))
        Ignore(Release());
    return result;
}

Result CXPEClient::SetUpEngine()
{
    const OrvaneXPE2::DescriptorHandle graph = GetGraphHandle(m_traits.graph);
    if (graph == OrvaneXPE2::kNoDescriptor)
        return ReportError("CXPEClient::Init", Result::NotFound, u"Unknown descriptor");

    RETURN_IF_FAILED(OrvaneXPE2::CreateXPEObject(m_engine));
    RETURN_IF_FAILED(m_engine->SetDescriptor(graph, this));
    RETURN_IF_FAILED(m_engine->ChangeBlockSize(kInitialBlockFrames));
    CreateStageControllers();

    // A setting counts as shared from its second watcher on. With controllers that watch {a, b},
    // {b, c} and {b}, `watched` grows to {a, b, c} and `m_shared` ends as {b}. `NextModified` uses
    // the result to decide which changed readings must be offered again.
    SettingSet watched;
    m_shared.reset();
    for (const auto& controller : m_controllers) {
        m_shared |= watched & controller->GetWatchedSettings();
        watched |= controller->GetWatchedSettings();
    }
    return SetControllersNeutral();
}

Result CXPEClient::SetControllersNeutral()
{
    for (const auto& controller : m_controllers)
        RETURN_IF_FAILED(controller->SetNeutral());
    return Result::Ok;
}

Result CXPEClient::Release()
{
    // The controllers go first, while the engine that they refer to still exists. A second call
    // finds a null engine and returns Ok, so `Init` and the destructor can call this in any state.
    m_controllers.clear();
    m_hasFormat = false;
    return m_engine ? OrvaneXPE2::XPERelease(std::exchange(m_engine, nullptr)) : Result::Ok;
}

Result CXPEClient::RequireEngine(std::string_view context) const
{
    return m_engine ? Result::Ok : ReportError(context, Result::InvalidOperation, u"The client is not initialised");
}

Result CXPEClient::ResetEngine()
{
    RETURN_IF_FAILED(RequireEngine("CXPEClient::ResetEngine"));
    m_engine->Reset();
    return Result::Ok;
}

Result CXPEClient::Restart()
{
    RETURN_IF_FAILED(RequireEngine("CXPEClient::Restart"));
    m_engine->Flush();
    return Result::Ok;
}

Result CXPEClient::LoadSignalProcessingSettings()
{
    constexpr std::string_view kContext = "CXPEClient::LoadSignalProcessingSettings";
    RETURN_IF_FAILED(RequireEngine(kContext));
    // This can only clear the flag, never set it. Without `loadsAtFirstBuffer` the owner's load
    // spares the first buffer another one; with it, a pending load stays pending until `Process`
    // has done its own.
    m_loadPending = m_loadPending && m_traits.loadsAtFirstBuffer;
    // The readings that follow then count as first ones, so a value that differs from that of an
    // earlier load is not taken for a change between controllers.
    m_settings.ForgetReadings();

    // A failure here is kept for the caller but does not stop the controllers, and a controller
    // that fails does not stop those after it.
    const Result result = CatchOutOfMemory(kContext, [this] { return LoadClientSettings(); });
    for (const auto& controller : m_controllers)
        Ignore(CatchOutOfMemory(kContext, [&] { return controller->Apply(); }));

    // A load comes only with a new format or a lock, from which the stream starts afresh: every unit sets itself up
    // from the settings just loaded.
    m_engine->Reset();
    return result;
}

Result CXPEClient::LoadClientSettings()
{
    Ignore(ReadProcessingState());
    return Result::Ok;
}

Result CXPEClient::ReadProcessingState()
{
    return m_settings.Read(m_traits.masterState, m_processingState);
}

Result CXPEClient::ReadBatchWriteState()
{
    return m_settings.Read(m_traits.batchWriteState, m_batchWriteState);
}

GUID CXPEClient::ChooseDevice()
{
    bool isManual = false;
    std::array<char16_t, 40> text{};
    std::size_t length = 0;
    // If either reading fails, the manual choice is disregarded and the stream keeps its own
    // device.
    if (Failed(m_settings.Read(m_traits.manualDeviceState, isManual)) ||
        Failed(m_settings.ReadElements(m_traits.manualDeviceId, text, length)) || !isManual)
        return m_deviceGuid;

    GUID id{};
    Ignore(Common::GUID::StringToGuid({text.data(), length}, id));
    return id;
}

Result CXPEClient::UpdateDevice()
{
    constexpr std::string_view kContext = "CXPEClient::UpdateDevice";
    RETURN_IF_FAILED(RequireEngine(kContext));
    return CatchOutOfMemory(kContext, [this] {
        const GUID id = ChooseDevice();
        return FollowDevice(id, FindDevice(id));
    });
}

AOrvaneSettingsBaseDevice* CXPEClient::FindDevice()
{
    return FindDevice(ChooseDevice());
}

AOrvaneSettingsBaseDevice* CXPEClient::FindDevice(const GUID& id) const
{
    AOrvaneSettingsBaseDevice* device = nullptr;
    return m_deviceManager && !Failed(m_deviceManager->FindDevice(id, device)) ? device : nullptr;
}

// An unknown device leaves the settings as they are, but its id still goes to the settings source,
// whose answer is the result.
Result CXPEClient::FollowDevice(const GUID& id, AOrvaneSettingsBaseDevice* device)
{
    if (device)
        CopyDeviceSettings(*device);
    return m_settings.SetDeviceId(id);
}

void CXPEClient::CopyDeviceSettings(AOrvaneSettingsBase& device)
{
    for (const auto& controller : m_controllers)
        Ignore(CatchOutOfMemory("CXPEClient::UpdateDevice", [&] { return controller->CopySettingsFrom(device); }));
}

bool CXPEClient::ReadsSettingsNext() const
{
    // Must match the branches in `Process`: at a counter of 5 the next call reaches 6 and updates,
    // and without a format that call returns before it reads anything.
    return m_hasFormat && (m_loadPending || m_callCounter + 1 == kCallsPerUpdate);
}

Result CXPEClient::Process(float* output, const float* input, std::size_t frames)
{
    if (!m_hasFormat)
        return Result::InvalidOperation;
    if (input)
        m_settings.UpdateVisibility();

    // Whatever goes wrong with the settings, the stream must go on playing.
    if (m_loadPending) {
        if (const Result result = LoadSignalProcessingSettings(); Failed(result))
            Ignore(ReportError(m_traits.processContext, result, m_traits.loadFailedText));
        m_loadPending = false;
        m_engine->AfterSettingsRead();
    } else if (++m_callCounter == kCallsPerUpdate) {
        // A call that loads does not count. If the counter is 0 and call 1 loads, calls 2 to 6
        // bring it to 5, and call 7 runs the update.
        m_callCounter = 0;
        if (const Result result = UpdateSignalProcessingSettings(); Failed(result))
            Ignore(ReportError(m_traits.processContext, result, m_traits.updateFailedText));
        m_engine->AfterSettingsRead();
    }

    m_engine->FormatFilters(frames);
    m_engine->Process(input, frames, output);
    return Result::Ok;
}

Result CXPEClient::UpdateSignalProcessingSettings()
{
    constexpr std::string_view kContext = "CXPEClient::UpdateSignalProcessingSettings";
    RETURN_IF_FAILED(RequireEngine(kContext));
    return CatchOutOfMemory(kContext, [this] {
        m_engine->EndFades();
        TakeModifiedSettings();
        // Deferred ids are delivered in ascending order to every controller, whether it watches
        // the setting or not. The calls have no guard of their own, so an allocation failure in
        // one ends the loop; ids not yet reached stay marked for the next update.
        for (SettingId id{}; m_deferred.any(); id = OffsetSetting(id, 1)) {
            if (!m_deferred[id])
                continue;
            m_deferred.reset(id);
            for (const auto& controller : m_controllers)
                Ignore(controller->OnDeferredSetting(id));
        }
    });
}

void CXPEClient::TakeModifiedSettings()
{
    // Ignored settings do not count, so the turns need a limit of their own: a writer can mark them again and again.
    std::size_t taken = 0;
    for (std::size_t turn = 0; turn < kSettingCount && taken < kSettingsPerUpdate; ++turn) {
        const SettingId id = m_settings.NextModified(m_traits.kind, m_shared);
        // During a batch write, any setting except the batch flag ends the update before
        // `Consume`, so its mark is kept for a later update.
        if (id == kNoSetting || (m_batchWriteState && id != m_traits.batchWriteState))
            return;

        // Before the offer, so that a write that lands meanwhile is offered again; and whether anybody reads the
        // setting or not, or it would keep all higher ids waiting.
        m_settings.Consume(id);
        if (IsInRanges(id, m_traits.ignored))
            continue;
        ++taken;
        if (!Offer(id))
            return;
    }
}

bool CXPEClient::Offer(SettingId id)
{
    // The client comes first, so that controllers which watch the same setting already find its
    // new state, such as that of `IsProcessingEnabled`.
    bool handled = HandleClientSetting(id);
    bool mayGoOn = true;
    for (const auto& controller : m_controllers) {
        if (!controller->GetWatchedSettings()[id])
            continue;
        handled = true;
        // Ending the update does not keep this setting from the remaining controllers; it only
        // stops the next setting from being taken. The question is put before the controller
        // handles the change, and no longer once one has said yes.
        mayGoOn = mayGoOn && !controller->EndsUpdate(id);
        Ignore(CatchOutOfMemory(m_traits.processContext, [&] { return controller->OnSettingModified(id); }));
    }
    if (!handled)
        Log(LogLevel::Trace, m_traits.unmanagedFormat, id);
    return mayGoOn;
}

bool CXPEClient::HandleClientSetting(SettingId id)
{
    if (id == m_traits.batchWriteState)
        Ignore(ReadBatchWriteState());
    else if (id == m_traits.masterState)
        Ignore(ReadProcessingState());
    else if (IsInRanges(id, m_traits.deviceChoice))
        Ignore(UpdateDevice());
    else
        return false;
    return true;
}

} // namespace OrvaneClients
