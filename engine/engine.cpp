#include "engine/engine.h"

#include "foundation/log.h"
#include "foundation/signal/denormals.h"

#include <algorithm>
#include <optional>

namespace OrvaneXPE2 {
namespace {

constexpr std::uint32_t kMinFrequency = 1000;
constexpr std::uint32_t kMinBlockSize = 4;
/// The engine's own memory that a change may replace: each of five buffers in use and staged.
constexpr std::size_t kOwnBuffers = 10;

/// An audio call: what it spends must find room, and what it logs waits for a call that reads settings.
class CAudioCall {
public:
    CAudioCall(CSpentMemory& spent, Common::CHeldLines& log) : m_spent(spent), m_holdsLog(log)
    {
        m_spent.MayAllocate(false);
    }
    ~CAudioCall() { m_spent.MayAllocate(true); }
    CAudioCall(const CAudioCall&) = delete;
    CAudioCall& operator=(const CAudioCall&) = delete;

private:
    CSpentMemory& m_spent;
    Common::CHoldLog m_holdsLog;
};

Result SetChannels(std::string_view context, ChannelMask mask, ChannelMask& channels)
{
    if (mask == 0)
        return ReportError(context, Result::InvalidParameter, u"Empty channel mask not allowed");
    channels = mask;
    return Result::Ok;
}

Result SetIChan(EngineLayout& layout, ChannelMask mask)
{
    return SetChannels("OrvaneXPE2::COrvaneXPE::CLayoutSettings::SetIChan", mask, layout.inputs);
}

Result SetOChan(EngineLayout& layout, ChannelMask mask)
{
    return SetChannels("OrvaneXPE2::COrvaneXPE::CLayoutSettings::SetOChan", mask, layout.outputs);
}

Result SetFrequency(EngineLayout& layout, std::uint32_t rate)
{
    if (rate < kMinFrequency)
        return ReportError("OrvaneXPE2::COrvaneXPE::CLayoutSettings::SetFrequency", Result::OutOfBounds,
                           u"Audio frequency must be > %u Hz", kMinFrequency);
    layout.specs.uAudioFrequency = rate;
    return Result::Ok;
}

Result SetBlockSize(EngineLayout& layout, std::uint32_t frames)
{
    constexpr std::string_view kContext = "OrvaneXPE2::COrvaneXPE::CLayoutSettings::SetBlockSize";
    if (!std::has_single_bit(frames))
        return ReportError(kContext, Result::InvalidParameter, u"Block size must be a power of 2");
    if (frames < kMinBlockSize)
        return ReportError(kContext, Result::OutOfBounds, u"Block size must be > %u", kMinBlockSize);
    layout.specs.nBlockFrames = frames;
    layout.specs.nLog2BlockSize = static_cast<std::uint64_t>(std::countr_zero(frames));
    return Result::Ok;
}

Result Edit(EngineLayout& layout, EProperty property, const PropertyValue& value)
{
    switch (property) {
    case EProperty::Layout:
        layout = std::get<EngineLayout>(value);
        return Result::Ok;
    case EProperty::InputMask:
        return SetIChan(layout, std::get<std::uint64_t>(value));
    case EProperty::OutputMask:
        return SetOChan(layout, std::get<std::uint64_t>(value));
    case EProperty::Frequency:
        return SetFrequency(layout, std::get<std::uint32_t>(value));
    case EProperty::BlockSize:
        return SetBlockSize(layout, std::get<std::uint32_t>(value));
    case EProperty::EnabledStages:
        layout.enabledStages = std::get<std::uint64_t>(value);
        return Result::Ok;
    default:
        return Result::Ok; // The change was made further down the tree.
    }
}

} // namespace

COrvaneXPE::COrvaneXPE() : AXPEChainComponent(*this) {}

COrvaneXPE::~COrvaneXPE()
{
    m_children.clear(); // before the descriptor that they refer to
}

Result COrvaneXPE::Create(std::unique_ptr<COrvaneXPE>& engine)
{
    return CatchOutOfMemory("OrvaneXPE2::COrvaneXPE::Create", [&] {
        std::unique_ptr<COrvaneXPE> created(new COrvaneXPE);
        RETURN_IF_FAILED(created->ApplyLayout());
        engine = std::move(created);
        return Result::Ok;
    });
}

Result COrvaneXPE::SetDescriptor(DescriptorHandle handle, void* host)
{
    constexpr std::string_view kContext = "OrvaneXPE2::COrvaneXPE::SetDescriptor";
    const CBusyGuard busy(*this);

    std::shared_ptr<const COrvaneXPEDesc> root;
    if (handle != kNoDescriptor) {
        RETURN_IF_FAILED(GetDescriptor(handle, root));
        if (!root)
            return ReportError(kContext, Result::InvalidOperation,
                               u"Invalid descriptor: root descriptor is not a OrvaneXPE descriptor");
    }

    Children previousStages = std::exchange(m_children, {});
    EngineLayout layout = *m_layout;
    layout.enabledStages = 0;
    m_layout.Set(layout);

    Result result = root ? CreateChildren<CXPEStage>(kContext, *this, *root) : Result::Ok;
    if (!Failed(result))
        result = ApplyLayout();
    if (Failed(result)) {
        m_children = std::move(previousStages);
        Abandon();
        return result;
    }

    previousStages.clear();
    m_name = root ? std::u16string_view(root->name) : std::u16string_view();
    m_descriptor = std::move(root);
    m_host = host;
    return Result::Ok;
}

Result COrvaneXPE::ChangeChannelMasks(ChannelMask inputs, ChannelMask outputs)
{
    EngineLayout layout = *m_layout;
    RETURN_IF_FAILED(SetIChan(layout, inputs));
    RETURN_IF_FAILED(SetOChan(layout, outputs));
    return ChangeProperty(EProperty::Layout, layout, *m_layout);
}

Result COrvaneXPE::ChangeBlockSize(std::uint32_t frames)
{
    return ChangeProperty(EProperty::BlockSize, frames, static_cast<std::uint32_t>(m_layout->specs.nBlockFrames));
}

Result COrvaneXPE::ChangeFrequency(std::uint32_t rate)
{
    return ChangeProperty(EProperty::Frequency, rate, m_layout->specs.uAudioFrequency);
}

Result COrvaneXPE::SelectStages(std::span<const std::u16string_view> names, std::size_t* found)
{
    std::uint64_t mask = 0;
    for (const std::u16string_view name : names) {
        if (const CXPEStage* stage = FindByPath<CXPEStage>(name))
            mask |= Bit(stage->IndexInParent());
    }
    RETURN_IF_FAILED(SetEnabledChildren(mask));
    if (found)
        *found = CountBits(mask);
    return Result::Ok;
}

Result COrvaneXPE::SetEnabledChildren(std::uint64_t mask)
{
    return ChangeProperty(EProperty::EnabledStages, mask, m_layout->enabledStages);
}

Result COrvaneXPE::HandleProperty(EProperty property, const PropertyValue& value)
{
    EngineLayout layout = *m_layout;
    RETURN_IF_FAILED(Edit(layout, property, value));
    layout.enabledStages &= ExistingChildren();
    m_layout.Set(layout);
    m_layoutPending = true;
    return TraceRouting();
}

Result COrvaneXPE::EndReconfiguration()
{
    m_reconfiguring = false;
    if (!std::exchange(m_layoutPending, false))
        return Result::Ok;
    const bool waited = m_held;
    const Result result = ApplyLayout();
    if (Failed(result))
        Refuse(waited);
    return result;
}

Result COrvaneXPE::TraceRouting()
{
    const ELeavers leavers = Leavers();
    if (leavers == ELeavers::None)
        return TraceChain();

    // The routing that a change ends in must hold by itself, whatever plays on while it fades out. Where the two
    // cannot be routed together, the change is heard at once.
    m_leavers = ELeavers::None;
    Result result = TraceChain();
    if (!Failed(result)) {
        m_leavers = leavers;
        if (Failed(TraceChain())) {
            m_leavers = ELeavers::None;
            result = TraceChain();
        }
    }
    m_leavers = leavers;
    return result;
}

Result COrvaneXPE::TraceChain()
{
    // Disabled stages are cleared too, so that their units know that they are out of use.
    AXPEChainComponent* first = this;
    m_chainedStages = 0;
    for (std::size_t index = m_children.size(); index-- > 0;) {
        Stage(index).TraceBegin(*first);
        if (Stage(index).IsTraced()) {
            first = &Stage(index);
            m_chainedStages |= Bit(index);
        }
    }

    for (const std::size_t channel : CSetBits(m_layout->inputs)) {
        bool routed = false;
        RETURN_IF_FAILED(first->TraceChan(channel, kSig_Wave, routed));
    }
    for (const std::size_t index : ChainedStages())
        RETURN_IF_FAILED(Stage(index).TraceEnd());
    return Result::Ok;
}

Result COrvaneXPE::TraceChan(std::size_t channel, ESignalType type, bool& routed)
{
    if (type != kSig_Wave)
        return ReportError("OrvaneXPE2::COrvaneXPE::TraceChan", Result::InvalidParameter,
                           u"Unexpected non wave signal at the end of the processing chain");
    routed = HasBit(m_layout->outputs, channel);
    return Result::Ok;
}

Result COrvaneXPE::ApplyLayout(bool restarts, bool allocates)
{
    // The format changes only when the stream is set up, which may take its time: nothing waits for it.
    const EngineLayout& applied = m_layout.Applied();
    const bool isSameFormat =
        m_layout->inputs == applied.inputs && m_layout->outputs == applied.outputs && m_layout->specs == applied.specs;
    SharedNeeds needs;
    RETURN_IF_FAILED(
        PrepareLayout(needs, {.restarts = restarts, .inSteps = m_hasRun && isSameFormat, .allocates = allocates}));
    // Room for all that the components now hold, which the audio calls up to the next that may allocate can spend.
    if (allocates)
        RETURN_IF_FAILED(KeepSpentRoom());

    // A unit that returns to use waits for its response, and with it the rest of the change: what played goes on.
    m_held = needs.waits;
    if (m_held)
        return HoldValues(false);

    // Nothing fails from here on.
    Settle(EOutcome::Applied);
    if (!m_hasRun) // no audio call can be in this
        m_spent.Release(UINT64_MAX);
    m_runningStages = m_chainedStages;
    m_tables.Retain(needs.tables);
    m_chainOutputs = m_fifo.Current()->InputTable();
    ChannelTable views{};
    m_viewsTaken = 0;
    m_holdFrames = 0;
    for (const std::size_t index : RunningStages())
        m_chainOutputs = Stage(index).Connect(m_chainOutputs, views, m_workArea, restarts);
    for (std::size_t index = 0; index < m_children.size(); ++index)
        Stage(index).MarkChained(HasBit(m_runningStages, index));
    // A change of a playing stream waits until what it brings in has settled, and one that comes meanwhile waits with
    // it, so that both are heard as one. A restart, or a new format, plays at once.
    m_playedAtFormat = m_playedAtFormat && isSameFormat;
    if (m_hasRun && m_playedAtFormat && !restarts)
        KeepHoldingFor(m_holdFrames);
    else
        m_heldBlocks = 0;

    m_clock.samplesAtRestart = m_clock.samples;
    m_clock.blocksAtRestart = m_clock.blocks;
    m_stopwatch = {};
    return Result::Ok;
}

Result COrvaneXPE::PrepareLayout(SharedNeeds& needs, LayoutPass pass)
{
    std::size_t buffers = 0;
    std::size_t width = kWaveWidth;
    std::size_t incoming = 0; // The engine's own inputs lie in the FIFO.
    for (const std::size_t index : ChainedStages()) {
        CXPEStage& stage = Stage(index);
        RETURN_IF_FAILED(stage.Prepare(needs, pass));

        const std::size_t outgoing = CountBits(stage.OutgoingChannels());
        buffers = std::max(buffers, std::exchange(incoming, outgoing) + outgoing);
        width = std::max(width, stage.GetBlocksPerBuffer());
    }
    // Responses chosen for units out of use are made ready meanwhile, so that they can return with them.
    for (std::size_t index = 0; index < m_children.size(); ++index)
        RETURN_IF_FAILED(Stage(index).PrepareIdle(pass));

    RETURN_IF_FAILED(m_tables.Provide(needs.tables));
    RETURN_IF_FAILED(m_workBuffer.Request(needs.workFloats));
    RETURN_IF_FAILED(m_fadeBuffer.Request(needs.fadeFloats));
    RETURN_IF_FAILED(m_viewBuffer.Request(needs.viewFloats));
    RETURN_IF_FAILED(m_workArea.Request(buffers, width * m_layout->specs.nBlockFrames));
    return m_fifo.Current() && m_fifo.Current()->Fits(*m_layout) ? Result::Ok : m_fifo.Stage(*m_layout);
}

void COrvaneXPE::Abandon()
{
    m_held = false;
    Settle(EOutcome::Refused);
    Ignore(TraceRouting()); // It is the routing that is running, so it holds.
}

void COrvaneXPE::Refuse(bool resumes)
{
    Abandon();
    if (!resumes)
        return;
    // What the waiting change had made ready went with the refusal: it is made again, and waits again.
    Result result = HoldValues(true);
    if (!Failed(result))
        result = TraceRouting();
    if (!Failed(result))
        result = ApplyLayout();
    if (Failed(result))
        Abandon();
}

Result COrvaneXPE::HoldValues(bool resumes)
{
    m_layout.Hold(resumes);
    return AXPEComponent::HoldValues(resumes);
}

void COrvaneXPE::Settle(EOutcome outcome)
{
    m_layout.Settle(outcome);
    m_fifo.Settle(outcome, &m_spent);
    m_workArea.Settle(outcome, m_spent);
    m_workBuffer.Settle(outcome, &m_spent);
    m_fadeBuffer.Settle(outcome, &m_spent);
    m_viewBuffer.Settle(outcome, &m_spent);
    AXPEComponent::Settle(outcome);
    m_takeovers.NoteSettled();
}

void COrvaneXPE::EndFades()
{
    // Routing without them may give some of the units that stay another layout, and so new memory.
    const auto hasFadedOut = [this] {
        for (const std::size_t stage : ChainedStages()) {
            if (Stage(stage).IsFadedOut())
                return true;
            for (const std::size_t section : CSetBits(Stage(stage).GetActiveChildren())) {
                const auto& units = static_cast<const CStageSection&>(*Stage(stage).GetChild(section));
                for (const std::size_t unit : CSetBits(units.GetActiveChildren())) {
                    if (units.GetUnit(unit).IsLeaving() && !units.GetUnit(unit).KeepsPlaying())
                        return true;
                }
            }
        }
        return false;
    };
    const CBusyGuard busy(*this);
    m_leavers = ELeavers::Fading;
    const bool waited = m_held;
    Result result = Result::Ok;
    if (!m_reconfiguring && hasFadedOut()) {
        result = TraceRouting();
        if (!Failed(result))
            result = ApplyLayout();
    }
    m_leavers = ELeavers::Running;
    if (Failed(result))
        Refuse(waited);
}

void COrvaneXPE::Reset()
{
    const CBusyGuard busy(*this);
    AXPEComponent::Reset();
    m_stopwatch = {};
}

void COrvaneXPE::Flush()
{
    const CBusyGuard busy(*this);
    if (std::exchange(m_hasRun, false)) {
        // Nothing fades at a restart: what was switched off stops at once.
        Result result = TraceRouting();
        if (!Failed(result))
            result = ApplyLayout(true);
        if (Failed(result)) {
            Abandon();
            AXPEComponent::Flush();
        }
    }
    m_fifo.Current()->Clear();
    m_workArea.Clear();
    m_heldBlocks = 0;
}

Result COrvaneXPE::ReserveRoom(std::size_t spent, std::size_t formatting)
{
    return CatchOutOfMemory("OrvaneXPE2::COrvaneXPE::ReserveRoom", [&] {
        m_spentRoom += spent;
        m_spent.MakeRoom(m_spentRoom + kOwnBuffers);
        m_takeovers.Reserve(formatting);
    });
}

Result COrvaneXPE::KeepSpentRoom()
{
    return CatchOutOfMemory("OrvaneXPE2::COrvaneXPE::KeepSpentRoom",
                            [&] { m_spent.MakeRoom(m_spentRoom + kOwnBuffers); });
}

void COrvaneXPE::FormatFilters(std::size_t frames)
{
    const bool readsSettings = std::exchange(m_readsSettings, false);
    if (!m_takeovers.HasWork() || frames == 0)
        return;
    const CBusyGuard busy(*this);
    std::optional<CAudioCall> audioCall;
    if (!readsSettings)
        audioCall.emplace(m_spent, m_heldLog);
    // This is an audio call, even just after a restart: what takes over in it leaves the heap alone.
    m_hasRun = true;
    if (m_takeovers.Step(frames, m_held, readsSettings))
        TakeOver(readsSettings);
}

void COrvaneXPE::FormatAtOnce()
{
    const CBusyGuard busy(*this);
    if (!m_takeovers.IsFormatting() && !m_held)
        return;
    m_takeovers.Finish();
    TakeOver(true);
}

void COrvaneXPE::TakeOver(bool allocates)
{
    // Those that are ready take over between two blocks, as any change does. A refusal is reported once a change.
    const Common::CQuietLog quiet(m_takeovers.WasRefused());
    const bool refused = Failed(ApplyLayout(false, allocates));
    m_takeovers.NoteTakeover(refused);
    if (refused)
        Abandon();
}

void COrvaneXPE::KeepHoldingFor(std::size_t frames)
{
    const std::size_t block = m_layout->specs.nBlockFrames;
    m_heldBlocks = std::max(m_heldBlocks, (frames + block - 1) / block);
}

void COrvaneXPE::AfterSettingsRead()
{
    m_heldLog.Publish();
    m_spent.Release(m_clock.blocks);
    Ignore(KeepSpentRoom());
    m_takeovers.NoteSettingsRead();
    m_readsSettings = true;
}

void COrvaneXPE::Process(const float* input, std::size_t frames, float* output)
{
    const CBusyGuard busy(*this);
    const SignalPrimitives::CFlushDenormals flushDenormals;
    const CAudioCall audioCall(m_spent, m_heldLog);
    m_hasRun = m_playedAtFormat = true;

    // A full block waits until more frames come, so that it is run with the settings of that call.
    CBlockFifo& fifo = *m_fifo.Current();
    while (frames > 0) {
        if (fifo.IsFull()) {
            ProcessBlock();
            fifo.NextBlock(m_chainOutputs, m_workArea.Silence());
        }
        frames -= fifo.Exchange(input, output, frames);
    }
}

void COrvaneXPE::ProcessBlock()
{
    m_stopwatch.Start();
    for (const std::size_t index : RunningStages())
        Stage(index).ProcessBlock();
    m_clock.samples += m_layout->specs.nBlockFrames;
    ++m_clock.blocks;
    if (m_heldBlocks > 0)
        --m_heldBlocks;
    Ignore(m_stopwatch.Stop());
}

void COrvaneXPE::DumpProperties(CDumpWriter& writer) const
{
    writer.Mask(u"Inputs", m_layout->inputs);
    writer.Mask(u"Outputs", m_layout->outputs);
    writer.Value(u"Audio specs", m_layout->specs);
}

} // namespace OrvaneXPE2
