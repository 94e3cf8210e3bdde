/*
 * Equips the render clients with their stage controllers and keeps the full client's virtual
 * surround base in step with its device. A device change goes through `FollowDevice` to
 * `UpdateBase`, which installs the device's choice or falls back to embedded base 0. `RefreshBase`
 * does the same for an unchanged device, but only if the choice differs from what is installed.
 * `m_embeddedBase` and `m_deviceBase` record the installed base: at most one is set, and they
 * change only after the data set has accepted a base.
 */
#include "clients/render_client.h"

#include "clients/controllers/analysers.h"
#include "clients/controllers/dynamics.h"
#include "clients/controllers/equalizers.h"
#include "clients/controllers/gains.h"
#include "clients/controllers/layout.h"
#include "clients/controllers/normalization.h"
#include "clients/controllers/spatial.h"
#include "clients/data/embedded_data.h"
#include "engine/filters/spherical_base.h"
#include "foundation/log.h"
#include "settings/device_settings.h"

namespace OrvaneClients {
namespace {

constexpr SettingRange kDeviceChoice[] = {
    {kOvSet_OrvaneRenderManualDeviceState, kOvSet_OrvaneRenderManualDeviceId},
    {kOvSet_Device3DDatabaseId, kOvSet_Device3DDatabaseFilter},
};

/// What only the client of the endpoint's mix handles.
constexpr SettingRange kIgnored[] = {
    kOvSet_OptimizationFilterState,
    kOvSet_MasterLimiterState,
    {kOvSet_MasterInputGainDB, kOvSet_MasterOutputGainDB},
    {kOvSet_EQOptimizationState, kOvSet_EQ16kHzOptimizationGainDB},
};

constexpr ClientTraits kTraits{
    .graph = EGraph::Render,
    .deviceChoice = kDeviceChoice,
    .ignored = kIgnored,
    .bindsSideAsBack = true,
    .ownChannels = kRenderOwnChannels,
    .processContext = "CXPEClientRender::Process",
    .unmanagedFormat = u"CXPEClientRender::HandleSettingModification() ERROR unmanaged settings %i !",
};

constexpr std::size_t kSmallestBaseBytes = 4;

// The path must match the names declared by the render graph. The lookup needs an engine, so
// callers check for one first.
OrvaneXPE2::CFilterDataSet& BaseDataSet(const CXPEClient& client)
{
    return FindNode<OrvaneXPE2::CFilterDataSet>(client,
                                                u"fft_rev_spat_rev_stage/spat_dyn3D_section/Unit/Filter/IRBase");
}

/// What a device's settings choose for virtual surround: a base of its own, or an embedded one.
struct BaseChoice {
    bool isOwn = false;
    std::vector<std::byte> bytes; ///< of its own
    std::int32_t id = 0;          ///< of an embedded one, as stored
    Result read = Result::Ok;     ///< of the one chosen
};

// Failure to read the flag is ignored, whereas the result for the chosen base is kept for the
// caller to judge.
BaseChoice ReadBaseChoice(AOrvaneSettingsBase& device)
{
    BaseChoice choice;
    Ignore(device.ReadSetting(kOvSet_UseDevice3DDatabaseFilter, choice.isOwn));
    choice.read = choice.isOwn ? device.ReadSetting(kOvSet_Device3DDatabaseFilter, choice.bytes)
                               : device.ReadSetting(kOvSet_Device3DDatabaseId, choice.id);
    return choice;
}

using EmbeddedBases = std::array<std::shared_ptr<const OrvaneXPE2::AIR3DBase>, kEmbeddedBaseCount>;

/// The embedded bases, inflated and parsed once for the process, when the first client is made: a stream that switches
/// to one while it plays then has nothing to unpack in its audio call. Being immutable, they serve every stream. One
/// that cannot be made is unpacked when it is installed, as a device's own base is.
const EmbeddedBases& GetEmbeddedBases()
{
    static const EmbeddedBases bases = [] {
        EmbeddedBases made;
        for (std::int32_t id = 0; id < kEmbeddedBaseCount; ++id) {
            // A failure leaves a null entry for this id and the loop goes on.
            // `InstallEmbeddedBase` takes the null as the sign to unpack the base itself.
            Ignore(CatchOutOfMemory("CXPEClientRender::CXPEClientRender", [&] {
                Common::AlignedVector<std::byte> bytes;
                RETURN_IF_FAILED(UnpackEmbeddedDataSet(*GetEmbeddedBase(id), bytes));
                return OrvaneXPE2::CIRSphericalBase::CreateFromBinBuffer(bytes, made[static_cast<std::size_t>(id)]);
            }));
        }
        return made;
    }();
    return bases;
}

} // namespace

CXPEClientRender::CXPEClientRender() : CXPEClient(kTraits)
{
    static_cast<void>(GetEmbeddedBases());
}

void CXPEClientRender::CreateStageControllers()
{
    // Forgets the installed base, so that the next choice cannot match the record and is installed
    // in full instead of ending in an engine reset.
    m_embeddedBase.reset();
    m_deviceBase.clear();

    AddController<CSourceGainStageController>(*this, kOvSet_StreamInputGainDB);
    AddController<CChannelGainController>(*this);
    AddController<COutputGainStageController>(*this, kOvSet_StreamOutputGainDB);
    AddController<CVolumeSupportController>(*this, kOvSet_RenderVolumeSupportDB, kOvSet_RenderMute);
    AddController<CVolumeBoostController>(*this);
    AddController<CEqualizerController>(*this);
    const auto& bassBoost = AddController<CBassBoostController>(*this);
    const auto& clarity = AddController<CClarityController>(*this);
    AddController<CVuMeterStageController>(*this, kOvSet_VUMeterState);
    AddController<CLimiterController>(*this, kOvSet_StreamLimiterState);
    // Kept because the radar's callback passes its bars to this controller.
    m_sonicMapper = &AddController<CSonicMapperController>(*this);
    AddController<CRenderCompressorController>(*this);
    AddController<CUpmixController>(*this);
    AddController<CWideningController>(*this);
    AddController<CNoUpmixDownmixController>(*this);
    AddController<CSpatialStageController>(*this, ESpatialStages::All);

    // After the two whose boost it takes back, so that it hears of a change after them.
    AddController<CNormalizationStageController>(*this, &bassBoost.Boost(), &clarity.Boost());
}

void AReducedRenderClient::AddMeterAndDownmix()
{
    AddController<CVuMeterStageController>(*this, kOvSet_VUMeterState);
    AddController<CSpatialStageController>(*this, ESpatialStages::DownmixOnly);
    // The null pointers stand where the full client passes its bass and clarity boosts, as there
    // is no boost to take back here.
    AddController<CNormalizationStageController>(*this, nullptr, nullptr);
}

void CXPEClientRenderSystem::CreateStageControllers()
{
    AddController<CSourceGainStageController>(*this, kOvSet_StreamInputGainDB);
    AddController<COutputGainStageController>(*this, kOvSet_StreamOutputGainDB);
    AddMeterAndDownmix();
}

// Each step may fail without stopping the next, and loading still succeeds.
Result CXPEClientRender::LoadClientSettings()
{
    Ignore(Settings().Write(kOvSet_SourceAudioMask, static_cast<std::int32_t>(StreamInputMask())));
    Ignore(ReadProcessingState());
    Ignore(UpdateDevice());
    Ignore(ReadBatchWriteState());
    return Result::Ok;
}

Result CXPEClientRender::ReadProcessingState()
{
    const Result result = CXPEClient::ReadProcessingState();
    // The forced state can only switch processing off. The returned result is still that of the
    // read.
    m_processingState = m_processingState && !m_forcedOff;
    return result;
}

Result CXPEClientRender::FollowDevice(const GUID& id, AOrvaneSettingsBaseDevice* device)
{
    // Without a device the previous virtual surround setting stays, `UpdateBase` only makes sure
    // that some base is installed, and the id is stored all the same.
    if (device) {
        FormFactor formFactor = FormFactor::Others;
        Ignore(device->GetFormFactor(formFactor));
        const bool isSpeakers = formFactor == FormFactor::Speakers || formFactor == FormFactor::InternalSpeakers;
        // Every form factor other than the two kinds of speakers uses the headphone setting.
        m_virtualSurroundSetting = isSpeakers ? kOvSet_SpkVirtualSurroundState : kOvSet_HpVirtualSurroundState;
        CopyDeviceSettings(*device);
    }
    UpdateBase(device);
    return Settings().SetDeviceId(id);
}

// If the device's base cannot be installed, one that is already in place stays. Base 0 is the
// fallback only when neither record is set.
void CXPEClientRender::UpdateBase(AOrvaneSettingsBase* device)
{
    if (device)
        Ignore(InstallBaseOf(*device));

    // Without any base, virtual surround would be silence.
    if (!m_embeddedBase && m_deviceBase.empty())
        Ignore(InstallEmbeddedBase(0));
}

Result CXPEClientRender::InstallBaseOf(AOrvaneSettingsBase& device)
{
    // The stream's copies of these only announce that the device's have changed.
    for (const SettingId id :
         {kOvSet_Device3DDatabaseId, kOvSet_UseDevice3DDatabaseFilter, kOvSet_Device3DDatabaseFilter})
        Settings().Consume(id);

    // Read after the copies are consumed, so that a change arriving in between can announce itself
    // again.
    BaseChoice choice = ReadBaseChoice(device);
    RETURN_IF_FAILED(choice.read);
    if (choice.isOwn) {
        // The same bytes need no second parse. Empty bytes must not count as a match, because an
        // empty `m_deviceBase` means that none is installed. They go on to `Write3DDatabase`,
        // which rejects fewer than four bytes.
        if (!choice.bytes.empty() && choice.bytes == m_deviceBase)
            return ResetEngine(); // as installing it would
        RETURN_IF_FAILED(Write3DDatabase(choice.bytes));
        // Must follow the write, which reads these bytes and clears both records when it succeeds.
        m_deviceBase = std::move(choice.bytes);
        return Result::Ok;
    }

    std::int32_t id = choice.id;
    // Valid ids run from 0 to `kEmbeddedBaseCount - 1`. A stored id equal to the count is reported
    // and replaced by 0.
    if (!GetEmbeddedBase(id)) {
        Ignore(ReportError("OrvaneSettings::Bin3DBaseDatabase::Long2EBin3DBaseId", Result::OutOfBounds,
                           u"Bin3DBase Id: %l not in [0,%d]", id, kEmbeddedBaseCount - 1));
        id = 0;
    }
    // An empty `m_embeddedBase` equals no id, so the base is then installed.
    return id == m_embeddedBase ? ResetEngine() : InstallEmbeddedBase(id);
}

// Does nothing while processing is off, without a device, or when the choice is already installed,
// and so spares the engine a reset.
Result CXPEClientRender::RefreshBase()
{
    if (!IsProcessingEnabled())
        return Result::Ok;
    AOrvaneSettingsBaseDevice* device = FindDevice();
    return !device || HasBaseOf(*device) ? Result::Ok : InstallBaseOf(*device);
}

bool CXPEClientRender::HasBaseOf(AOrvaneSettingsBase& device) const
{
    const BaseChoice choice = ReadBaseChoice(device);
    if (choice.isOwn)
        return !Failed(choice.read) && !choice.bytes.empty() && choice.bytes == m_deviceBase;
    // Mirrors the fallback in `InstallBaseOf`: an id out of range is satisfied by base 0.
    // Otherwise such a device would have its base handled again at every refresh.
    return choice.id == m_embeddedBase || (!GetEmbeddedBase(choice.id) && m_embeddedBase == 0);
}

// The id must be in range, as it is used as an index and its embedded data is dereferenced
// unchecked.
Result CXPEClientRender::InstallEmbeddedBase(std::int32_t id)
{
    // A base made beforehand is shared as it is, without unpacking or parsing.
    if (const auto& base = GetEmbeddedBases()[static_cast<std::size_t>(id)]) {
        RETURN_IF_FAILED(RequireEngine("CXPEClientRender::Write3DDatabase"));
        RETURN_IF_FAILED(BaseDataSet(*this).SetBase(base));
        m_embeddedBase = id;
        m_deviceBase = {};
        return Result::Ok;
    }
    Common::AlignedVector<std::byte> bytes;
    RETURN_IF_FAILED(UnpackEmbeddedDataSet(*GetEmbeddedBase(id), bytes));
    RETURN_IF_FAILED(Write3DDatabase(bytes));
    // Set only now, because `Write3DDatabase` has just cleared the record.
    m_embeddedBase = id;
    return Result::Ok;
}

Result CXPEClientRender::Write3DDatabase(std::span<const std::byte> buffer)
{
    constexpr std::string_view kContext = "CXPEClientRender::Write3DDatabase";
    LogNarrow(LogLevel::Trace, "Write3DDatabase");
    RETURN_IF_FAILED(RequireEngine(kContext));
    if (buffer.size() < kSmallestBaseBytes)
        return ReportError(kContext, Result::InvalidParameter);

    std::shared_ptr<const OrvaneXPE2::AIR3DBase> base;
    // Parsing is finished before the data set is touched, so a malformed buffer leaves the
    // installed base and its record as they were.
    RETURN_IF_FAILED(OrvaneXPE2::CIRSphericalBase::CreateFromBinBuffer(buffer, base));
    RETURN_IF_FAILED(BaseDataSet(*this).SetBase(std::move(base)));
    // Both records are cleared because this method does not know where the buffer came from. The
    // caller then sets the right one.
    m_embeddedBase.reset();
    m_deviceBase = {};
    return Result::Ok;
}

} // namespace OrvaneClients
