#include "engine/components/unit.h"

#include "engine/engine.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <limits>

namespace OrvaneXPE2 {

using SignalPrimitives::Add;

CSectionUnit::CSectionUnit(CStageSection& section, const CSectionUnitDesc& descriptor)
    : AXPEComponent(kKind, section, descriptor), m_section(section), m_descriptor(descriptor)
{}

CSectionUnit::~CSectionUnit() = default;

Result CSectionUnit::Init()
{
    constexpr std::string_view kContext = "OrvaneXPE2::CSectionUnit::Init";
    // Room for all the memory that it may let go of: in use and staged, and the state that a change of its settings
    // fades from.
    RETURN_IF_FAILED(Engine().ReserveRoom(3, 0));
    RETURN_IF_FAILED(CreateChildren<CUnitFilter>(kContext, *this, m_descriptor));
    if (!Filter() && Processor().Properties().filterData != EFilterData::None)
        return ReportError(kContext, Result::InvalidParameter, u"Unit %s needs a filter", GetName());
    return Processor().InitAllocUserSettings(m_descriptor.staticSettings, m_settings);
}

const ASignalBlockProcessor& CSectionUnit::Processor() const
{
    return m_section.Processor();
}

Result CSectionUnit::Bypass(bool bypass)
{
    const COrvaneXPE::CBusyGuard busy(Engine());
    if (bypass && !Processor().Properties().canBypass)
        return ReportError("OrvaneXPE2::CSectionUnit::Bypass", Result::InvalidOperation, u"Unit cannot be bypassed");
    m_bypassed = bypass;
    return Result::Ok;
}

Result CSectionUnit::SetGain(float gain)
{
    return gain == m_gain ? Result::Ok : ChangeProperty(EProperty::UnitGain, gain, m_gain);
}

void CSectionUnit::DelayGainRises(std::size_t blocks)
{
    m_recentGains.assign(blocks, std::numeric_limits<float>::infinity());
}

float CSectionUnit::NextBlockGain()
{
    float asked = m_bypassed ? 1 : m_effectiveGain;
    float lowest = asked;
    for (float& recent : m_recentGains) {
        lowest = std::min(lowest, recent);
        std::swap(recent, asked);
    }
    return lowest;
}

Result CSectionUnit::HandleProperty(EProperty property, const PropertyValue& value)
{
    const float gain = property == EProperty::UnitGain ? std::get<float>(value) : m_gain;
    const float effectiveGain = gain * m_section.GetGain();
    RETURN_IF_FAILED(Processor().ValidateGain("OrvaneXPE2::CSectionUnit::HandleProperty", effectiveGain));
    m_gain = gain;
    m_effectiveGain = effectiveGain;
    return Result::Ok;
}

Result CSectionUnit::SetUserSettings(UserSettingsView settings)
{
    constexpr std::string_view kContext = "OrvaneXPE2::CSectionUnit::SetUserSettings";
    const COrvaneXPE::CBusyGuard busy(Engine());
    RETURN_IF_FAILED(Processor().ValidateSettings(LayoutHead(), settings));
    // Settings written again as they are change nothing that could be heard.
    if (m_settingsChange != ESettingsChange::None && m_settings.Holds(settings)) {
        m_hasPendingSettings = false;
        return Result::Ok;
    }
    // One that comes while the settings before the last change still fade out waits for them to end.
    if (m_settingsChange == ESettingsChange::Fading) {
        if (!m_pendingSettings.HasSettings())
            RETURN_IF_FAILED(CatchOutOfMemory(kContext, [&] { m_settings.CopyTo(m_pendingSettings); }));
        RETURN_IF_FAILED(m_pendingSettings.Write(settings));
        m_hasPendingSettings = true;
        return Result::Ok;
    }
    // What plays goes on with the settings that it has until the new ones fade in; a change that comes while new
    // ones settle replaces them.
    const bool startsChange =
        m_settingsChange == ESettingsChange::None && FadesSettingsChange() && !m_settings.Holds(settings);
    if (startsChange) {
        RETURN_IF_FAILED(CatchOutOfMemory(kContext, [&] {
            m_settings.CopyTo(m_previousSettings);
            m_memory.Current()->MakePrevious(Processor());
        }));
    }
    RETURN_IF_FAILED(m_settings.Write(settings));
    if (startsChange)
        m_settingsChange = ESettingsChange::Written;
    else if (m_settingsChange == ESettingsChange::Settling)
        m_knowsSettleFrames = false;
    return Result::Ok;
}

bool CSectionUnit::FadesSettingsChange() const
{
    return IsRunning() && Engine().HasRun() && Processor().EngineFadesSettings() && !m_bindings.outputs.empty();
}

CUnitFade::ESource CSectionUnit::HeardSettings(CUnitFade::ESource source, bool fades)
{
    using enum CUnitFade::ESource;
    switch (m_settingsChange) {
    case ESettingsChange::Written:
        // Only a unit that plays its settings steadily has something to fade from; any other takes them at once.
        if (source != Processed || !fades || !m_fade.IsSteadyNext(m_outputsSpectra) ||
            m_fade.Incoming().source != Processed || HeardPresence() == 0) {
            // One that settles unheard before it comes in has to settle again from them.
            m_resettles = HeardPresence() == 0 && m_presence != 0;
            TakeSettingsAtOnce();
            return source;
        }
        if (!m_memory.Current()->previousState) { // the change found other memory than it made room in
            TakeSettingsAtOnce();
            return source;
        }
        m_memory.Current()->KeepPrevious(Processor());
        m_fade.Continue(Processed, PreviousSettings);
        m_settingsChange = ESettingsChange::Settling;
        m_knowsSettleFrames = false;
        return PreviousSettings;
    case ESettingsChange::Settling:
        if (source == Processed && !(m_knowsSettleFrames && m_settleFrames == 0))
            return PreviousSettings;
        m_settingsChange = ESettingsChange::Fading;
        return source;
    default:
        return source;
    }
}

void CSectionUnit::TakeSettingsAtOnce()
{
    EndSettingsChange();
    if (std::exchange(m_hasPendingSettings, false))
        m_settings.Swap(m_pendingSettings);
}

void CSectionUnit::EndSettingsChange()
{
    m_settingsChange = ESettingsChange::None;
    // The state that it faded from is given back where settings are next read.
    if (UnitMemory* memory = m_memory.Current(); memory && memory->previousState)
        Engine().Spend(std::move(memory->previousState), Engine().Clock().blocks);
}

void CSectionUnit::FollowSettingsChange()
{
    if (m_settingsChange == ESettingsChange::Settling) {
        const std::size_t frames = m_bindings.layout.BlockFrames();
        if (!std::exchange(m_knowsSettleFrames, true)) {
            m_settleFrames = SettleFrames();
        }
        m_settleFrames -= std::min(m_settleFrames, frames);
    } else if (m_settingsChange == ESettingsChange::Fading &&
               !m_fade.PlaysNext(CUnitFade::ESource::PreviousSettings, m_outputsSpectra) &&
               (!m_hasPendingSettings || m_fade.IsSteadyNext(m_outputsSpectra))) {
        m_settingsChange = ESettingsChange::None;
        if (!m_hasPendingSettings)
            EndSettingsChange();
        // What plays becomes the previous settings of the change that waited, without a heap call. It is taken
        // once the unit plays steadily again, which a spectrum's frame does a block after its fade.
        if (std::exchange(m_hasPendingSettings, false)) {
            m_previousSettings.Swap(m_settings);
            m_settings.Swap(m_pendingSettings);
            m_settingsChange = ESettingsChange::Written;
        }
    }
}

bool CSectionUnit::IsSwitchedOn() const
{
    return IsEnabled() && m_section.IsEnabled();
}

std::size_t CSectionUnit::Latency() const
{
    return IsRunning() ? Processor().GetLatency(m_memory.Current()->layout) : 0;
}

bool CSectionUnit::KeepsPlaying() const
{
    switch (Engine().Leavers()) {
    case COrvaneXPE::ELeavers::Running:
        return IsRunning();
    case COrvaneXPE::ELeavers::Fading:
        return IsRunning() && !m_bindings.outputs.empty() && !m_fade.IsOver(m_outputsSpectra) &&
               !m_section.Stage().IsFadedOut();
    default:
        return false;
    }
}

SBPLayoutHead CSectionUnit::LayoutHead() const
{
    return {&m_descriptor.staticSettings, Engine().Layout().specs, Engine().Host()};
}

Result CSectionUnit::TraceChan(std::size_t channel, ESignalType outputType, bool& routed)
{
    routed = false;
    if (m_descriptor.inputCaps != ANY_INPUT && !HasBit(m_descriptor.inputCaps, channel))
        return Result::Ok;

    if (Processor().Properties().isAnalyser) {
        routed = true;
    } else {
        const ChannelMask candidates = m_descriptor.outputCaps == COPY_INPUT ? Bit(channel) : m_descriptor.outputCaps;
        for (const std::size_t output : CSetBits(candidates)) {
            bool consumed = false;
            RETURN_IF_FAILED(m_section.Stage().TraceOutput(output, outputType, consumed));
            if (consumed) {
                m_routedOutputs |= Bit(output);
                routed = true;
            }
        }
    }
    if (routed)
        m_routedInputs |= Bit(channel);
    return Result::Ok;
}

SBPPorts CSectionUnit::Ports(ChannelMask caps, ChannelMask routed, ESignalType type) const
{
    SBPPorts ports;
    ports.mask = Processor().Properties().usesDeclaredMasks && caps != 0 ? caps : routed;
    ports.count = CountBits(ports.mask);
    ports.width = SignalWidth(type);
    for (const std::size_t channel : CSetBits(ports.mask & ~routed))
        ports.muted |= Bit(static_cast<std::size_t>(GetSBPChannelIndex(channel, ports.mask)));
    return ports;
}

Result CSectionUnit::Prepare(SharedNeeds& needs, LayoutPass pass)
{
    const ASignalBlockProcessor& processor = Processor();
    m_restarts = pass.restarts;
    SBPLayout layout{LayoutHead(), Ports(m_descriptor.inputCaps, m_routedInputs, m_section.InputType())};
    if (!processor.Properties().isAnalyser)
        layout.outputs =
            Ports(m_descriptor.outputCaps, m_routedOutputs, m_section.OutputTypeFor(m_section.InputType()));
    FilterLayout filter;
    if (Filter()) {
        const EFilterUse use = IsRunning() ? EFilterUse::Running : EFilterUse::Entering;
        RETURN_IF_FAILED(Filter()->InitAllocStreaming(m_section.GetDataSetId(), use, pass.inSteps, filter));
        layout.blocks = filter.blocks;
        layout.historyBlocks = std::max(filter.blocks, filter.nextBlocks);
        // Never shorter than it was at this format: the response that plays now, or one that takes over later, may
        // reach that far back, and the ring is kept anyway.
        if (const UnitMemory* kept = m_memory.Current(); kept && kept->layout.specs == layout.specs)
            layout.historyBlocks = std::max(layout.historyBlocks, kept->layout.HistoryBlocks());
        needs.waits = needs.waits || filter.waits;
    }

    RETURN_IF_FAILED(processor.ValidateSpecs(layout));
    if (m_settings.HasSettings())
        RETURN_IF_FAILED(processor.ValidateSettings(layout, m_settings.View()));

    processor.DeclareSharedTables(layout, needs.tables);
    needs.workFloats = std::max(needs.workFloats, processor.GetWorkBufferSize(layout));
    if (!processor.Properties().isAnalyser) {
        const std::size_t sides = 2 * layout.outputs.count * layout.outputs.width * layout.BlockFrames();
        needs.fadeFloats = std::max(needs.fadeFloats, sides + CUnitFade::WorkLength(layout.BlockFrames()));
        if (m_section.OutputTypeFor(m_section.InputType()) == kSig_FreqReal)
            needs.tables.Add(ETable::RealFft, layout.specs.FrameOrder());
    }
    // A response that takes over brings the memory that it was laid out for when the change was read.
    const bool isBrought = !m_restarts && Filter() && Filter()->HasMemoryFor(layout, m_memory.Current());
    const bool isMade = isBrought || (IsRunning() && m_memory.Current()->layout == layout) ||
                        (m_memory.Staged() && m_memory.Staged()->layout == layout); // staged by a change that waited
    if (!pass.allocates && (m_restarts || !isMade))
        return Result::Unavailable; // not an error: the takeover waits for a call that reads settings
    if (m_restarts)
        RETURN_IF_FAILED(m_memory.Stage(processor, layout, m_memory.Current()));
    else if (isBrought)
        m_memory.Adopt(Filter()->TakeMemory());
    else if (!isMade)
        RETURN_IF_FAILED(m_memory.Stage(processor, layout, m_memory.Current()));
    if (!Filter() || filter.nextBlocks == 0 || filter.nextBlocks == layout.blocks)
        return Result::Ok;

    // The response on its way is laid out now too, so that its takeover allocates nothing. Without room for its memory
    // the change goes on: the takeover waits for a call that reads settings to make it.
    SBPLayout next = layout;
    next.blocks = filter.nextBlocks;
    processor.DeclareSharedTables(next, needs.tables);
    needs.workFloats = std::max(needs.workFloats, processor.GetWorkBufferSize(next));
    if (pass.allocates)
        Ignore(Filter()->PrepareMemory(processor, next, m_memory.Next()));
    return Result::Ok;
}

Result CSectionUnit::PrepareIdle(LayoutPass pass)
{
    // What it makes ready is part of the change: without memory for it, the change is refused.
    FilterLayout filter;
    if (!Filter() || m_routedInputs != 0)
        return Result::Ok;
    return Filter()->InitAllocStreaming(m_section.GetDataSetId(), IsRunning() ? EFilterUse::Leaving : EFilterUse::Idle,
                                        pass.inSteps, filter);
}

void CSectionUnit::Settle(EOutcome outcome)
{
    const COrvaneXPE& engine = Engine();
    if (outcome == EOutcome::Applied && m_memory.Staged()) {
        // A restart passes nothing on, as if the unit returned to use; and no gain waits for audio in flight.
        if (m_restarts && m_memory.Current()) {
            m_memory.Current()->Retire();
            m_memory.Current()->Clear(); // a restart may take its time
            std::ranges::fill(m_recentGains, std::numeric_limits<float>::infinity());
        }
        // One that comes into use while the stream plays rises from silence, unless its stage fades it in; at a
        // restart it plays at once.
        if (!IsRunning())
            m_start = engine.HasRun() && !m_restarts && !m_section.Stage().IsEntering() ? EStart::FromSilence
                                                                                        : EStart::Steady;
        if (m_memory.Current())
            m_memory.Staged()->Inherit(Processor(), *m_memory.Current());
        m_startsAfresh = true;
    }
    m_memory.Settle(outcome, &Engine().m_spent);
    m_restarts = false;
    // New memory has no state for a change of settings to fade from: the new settings are heard at once.
    if (m_settingsChange != ESettingsChange::None && (!m_memory.Current() || !m_memory.Current()->previousState)) {
        m_fade.Continue(CUnitFade::ESource::PreviousSettings, CUnitFade::ESource::Processed);
        TakeSettingsAtOnce();
    }
    AXPEComponent::Settle(outcome);

    if (outcome == EOutcome::Applied && m_routedInputs == 0 && IsRunning()) {
        if (Engine().KeepsMemoryOutOfUse())
            m_memory.Current()->Retire();
        else
            Engine().Spend(m_memory.TakeCurrent(), Engine().Clock().blocks + 1);
    }
    // What the response on its way was laid out for inherits from the memory that the unit now has, or from none.
    if (Filter())
        Filter()->KeepMemoryFor(m_memory.Current());
}

void CSectionUnit::Connect(const StageConnections& connections)
{
    UnitMemory& memory = *m_memory.Current();
    COrvaneXPE& engine = Engine();

    // One that comes in hears the stage before without what leaves it, as long as it settles unheard.
    const float heard = HeardPresence();
    const bool isEntering =
        m_start == EStart::FromSilence || (m_start == EStart::Continues && m_presence != 0 && heard == 0);
    memory.inputs.clear();
    for (const std::size_t channel : CSetBits(memory.layout.inputs.mask)) {
        const float* view = isEntering ? connections.inputViews[channel] : nullptr;
        memory.inputs.push_back(!HasBit(m_routedInputs, channel) ? engine.m_workArea.Silence()
                                : view                           ? view
                                                                 : connections.inputs[channel]);
    }

    const std::size_t outputLength = memory.layout.outputs.width * memory.layout.BlockFrames();
    memory.outputs.clear();
    memory.outputViews.clear();
    for (const std::size_t channel : CSetBits(memory.layout.outputs.mask)) {
        const bool isRouted = HasBit(m_routedOutputs, channel);
        memory.outputs.push_back(
            isRouted ? COutputPort({connections.outputs[channel], outputLength}, connections.flags[channel])
                     : engine.m_workArea.Discard(outputLength));
        memory.outputViews.push_back(isRouted && IsLeaving() ? connections.outputViews[channel] : nullptr);
    }

    // The sides of a fade, each written over, never added to.
    const std::span<float> fades = engine.m_fadeBuffer.Data();
    memory.fadeOutputs.clear();
    for (std::size_t side = 0; side < 2 * memory.outputs.size(); ++side)
        memory.fadeOutputs.emplace_back(fades.subspan(side * outputLength, outputLength), engine.m_fadeFlag);
    m_outputsSpectra = m_section.OutputTypeFor(m_section.InputType()) == kSig_FreqReal;
    m_presence = IsSwitchedOn() ? 1 : 0;
    m_presenceBefore = m_start == EStart::FromSilence ? 0 : m_start == EStart::Steady ? m_presence : heard;

    const bool hasNewFilter = Filter() && Filter()->Streaming() != m_bindings.filter;
    m_bindings = {.layout = memory.layout,
                  .inputs = memory.inputs,
                  .histories = memory.histories,
                  .outputs = memory.outputs,
                  .tails = memory.tails,
                  .work = engine.m_workBuffer.Data().first(Processor().GetWorkBufferSize(memory.layout)),
                  .filter = Filter() ? Filter()->Streaming() : nullptr,
                  .settings = &m_settings,
                  .unitData = memory.data.get(),
                  .tables = &engine.m_tables,
                  .clock = &engine.Clock(),
                  .gain = &m_blockGain};

    // One that plays on keeps its state: a change elsewhere is not heard in it.
    if (std::exchange(m_startsAfresh, false) || hasNewFilter)
        Reset();

    // One that comes in starts from rest: the change waits until what that rings has died away.
    const bool comesIn =
        m_start == EStart::FromSilence || (m_start == EStart::Steady && m_section.Stage().IsEntering());
    if (comesIn && !m_bindings.outputs.empty()) {
        const std::size_t frames = SettleFrames();
        engine.HoldChangeFor(frames == 0 ? 0 : frames + Latency());
    }
}

std::size_t CSectionUnit::SettleFrames() const
{
    const auto limit = static_cast<std::size_t>(kSettleLimitSec * m_bindings.layout.specs.uAudioFrequency);
    return Processor().GetSettleFrames(SBPKernelContext(m_bindings), limit);
}

float CSectionUnit::HeardPresence() const
{
    return Engine().HoldsChange() ? m_presenceBefore : m_presence;
}

void CSectionUnit::Reset()
{
    if (!IsRunning())
        return;
    Processor().Reset(SBPKernelContext(m_bindings));
    m_stopwatch = {};
}

void CSectionUnit::Flush()
{
    if (!IsRunning())
        return;
    m_memory.Current()->Clear();
    m_start = EStart::Steady;
    Processor().Flush(SBPKernelContext(m_bindings));
}

void CSectionUnit::ProcessBlock()
{
    using enum CUnitFade::ESource;
    if (Engine().m_timesUnits)
        m_stopwatch.Start();
    const SBPKernelContext context(m_bindings);
    if (Filter())
        Filter()->NotePlayed();
    std::vector<CInputHistory>& histories = m_memory.Current()->histories;
    for (std::size_t port = 0; port < histories.size(); ++port) {
        histories[port].Push(context.Input(port));
        histories[port].RebuildBoundary([&](std::span<float> block) { Processor().SealOldestInput(context, block); });
    }

    // A spectrum's gain cannot move within a block, whose bins are no time line: it fades as a side's weight.
    // Complex spectra, which no graph fades, take their changes at once.
    const bool isWave = m_bindings.layout.outputs.width == kWaveWidth;
    const float gain = NextBlockGain();
    const EStart start = std::exchange(m_start, EStart::Continues);
    m_blockGain = {start != EStart::Continues || !isWave ? gain : m_blockGain.to, gain};
    const bool fades = isWave || m_outputsSpectra;
    // A unit that starts, or starts again, takes its settings at once. Should they have been written since it was
    // connected, a change that is held back while it settles waits for them too: they ring from its start.
    if (start != EStart::Continues) {
        m_resettles = m_settingsChange != ESettingsChange::None && Engine().HoldsChange();
        TakeSettingsAtOnce();
    }
    const CUnitFade::ESource source = HeardSettings(m_bypassed && gain == 1 ? Bypassed : Processed, fades);
    const CUnitFade::ESource faded = Processor().Properties().fadesBypass && source == Bypassed ? Processed : source;
    const float presence = HeardPresence();
    const float weight = presence * (m_outputsSpectra ? gain : 1);
    // A bypassed filter has nothing to fade from; one that returns from a bypass is heard as the bypass meanwhile.
    const bool takesOver = TakesOver() && source == Processed;
    const bool returns = ReturnsFromBypass(faded, start, context);
    const CUnitFade::ESource heard = returns ? Bypassed : source;
    if (start == EStart::Steady)
        m_fade.Start(faded, weight);
    else if (start == EStart::FromSilence)
        m_fade.Enter(faded, weight);
    else
        m_fade.Advance(returns ? heard : faded, weight, takesOver && !returns);

    if (m_bindings.outputs.empty() || (presence != 0 && (!fades || m_fade.IsSteady(m_outputsSpectra)))) {
        // The unheard side first: what is heard may be written over the input.
        if (source == PreviousSettings || returns)
            RunUnheard(m_memory.Current()->fadeOutputs);
        if (IsLeaving())
            RunLeaving(heard);
        else
            Run(heard, m_bindings);
    } else if (!fades || m_fade.IsOver(m_outputsSpectra)) {
        // One that is switched on, but not heard yet, settles on its input meanwhile.
        if (presence == 0 && m_presence != 0)
            RunUnheard(m_memory.Current()->fadeOutputs);
        for (const COutputPort& output : m_bindings.outputs)
            output.WriteSilence();
    } else {
        RunFading(heard);
    }
    FollowSettingsChange();
    FollowReturn(returns);
    FollowEntry();

    // The filter that played before is of no more use once it has faded out.
    if (m_hadOutgoingFilter && !m_fade.HasOutgoing(m_outputsSpectra)) {
        m_hadOutgoingFilter = false;
        Filter()->ReleaseOutgoing();
    }
    if (Engine().m_timesUnits)
        Ignore(m_stopwatch.Stop());
}

bool CSectionUnit::ReturnsFromBypass(CUnitFade::ESource faded, EStart start, const SBPKernelContext& context)
{
    using enum CUnitFade::ESource;
    const bool returns = start == EStart::Continues && faded == Processed && m_fade.Incoming().source == Bypassed &&
                         !m_bindings.outputs.empty();
    if (!returns) {
        m_returnFrames.reset();
        return false;
    }
    if (!m_returnFrames) {
        // What it held when it was bypassed is long past: it starts from rest, and runs a block before it knows how
        // long its new settings ring.
        Processor().Flush(context);
        m_returnFrames = std::numeric_limits<std::size_t>::max();
    }
    return *m_returnFrames > 0;
}

void CSectionUnit::FollowReturn(bool returns)
{
    if (!returns)
        return;
    const std::size_t frames = m_bindings.layout.BlockFrames();
    if (*m_returnFrames == std::numeric_limits<std::size_t>::max()) {
        m_returnFrames = SettleFrames();
    }
    *m_returnFrames -= std::min(*m_returnFrames, frames);
}

void CSectionUnit::FollowEntry()
{
    if (!std::exchange(m_resettles, false))
        return;
    Engine().KeepHoldingFor(SettleFrames());
}

bool CSectionUnit::TakesOver()
{
    // A kind of partitioned filters gives the outgoing filter's output; a kind of bases cross-fades its own filters,
    // and has no use for the one that played before.
    const bool usesOutgoing =
        Filter() && Processor().Properties().filterData == EFilterData::Partitions && m_outputsSpectra;
    if (!usesOutgoing && Filter() && Filter()->Outgoing())
        Filter()->ReleaseOutgoing();
    const FormattedFilter* outgoing = usesOutgoing ? Filter()->Outgoing() : nullptr;
    if (!outgoing && m_fade.Outgoing().source == CUnitFade::ESource::OutgoingFilter)
        m_fade.DropOutgoing();
    return outgoing && !std::exchange(m_hadOutgoingFilter, true);
}

void CSectionUnit::Run(CUnitFade::ESource source, const SBPKernelBindings& bindings)
{
    if (source == CUnitFade::ESource::PreviousSettings && m_memory.Current()->previousState) {
        UnitMemory& memory = *m_memory.Current();
        SBPKernelBindings previous = bindings;
        previous.settings = &m_previousSettings;
        previous.unitData = memory.previousState->data.get();
        previous.tails = memory.previousState->tails;
        Processor().Process(SBPKernelContext(previous));
    } else if (source == CUnitFade::ESource::Bypassed) {
        Processor().ProcessBypassed(SBPKernelContext(bindings));
    } else {
        Processor().Process(SBPKernelContext(bindings));
    }
}

void CSectionUnit::RunLeaving(CUnitFade::ESource source)
{
    // The heard output is written as it would be without a view; the view takes the difference that it made.
    UnitMemory& memory = *m_memory.Current();
    const std::size_t ports = memory.outputs.size();
    const std::size_t length = m_bindings.layout.outputs.width * m_bindings.layout.BlockFrames();
    const std::span<float> fades = Engine().m_fadeBuffer.Data();
    const auto before = [&](std::size_t port) { return fades.subspan((ports + port) * length, length); };
    for (std::size_t port = 0; port < ports; ++port) {
        if (!memory.outputViews[port])
            continue;
        if (memory.outputs[port].Overwrites())
            SignalPrimitives::Zero(before(port));
        else
            SignalPrimitives::Copy(memory.outputs[port].Samples(), before(port));
    }
    Run(source, m_bindings);
    for (std::size_t port = 0; port < ports; ++port) {
        if (float* const view = memory.outputViews[port]) {
            SignalPrimitives::Subtract(memory.outputs[port].Samples(), before(port), before(port));
            Add(before(port), {view, length}, {view, length});
        }
    }
}

void CSectionUnit::RunUnheard(std::span<const COutputPort> outputs)
{
    SBPKernelBindings bindings = m_bindings;
    bindings.outputs = outputs.first(m_bindings.outputs.size());
    Run(CUnitFade::ESource::Processed, bindings);
}

void CSectionUnit::RunFading(CUnitFade::ESource source)
{
    using enum CUnitFade::ESource;
    static constexpr GainRamp kUnitGain;
    UnitMemory& memory = *m_memory.Current();
    const std::span<const COutputPort> sides = memory.fadeOutputs;
    const std::size_t ports = memory.outputs.size();

    // The outgoing side first, so that the state that stays is the incoming side's.
    SBPKernelBindings bindings = m_bindings;
    if (m_outputsSpectra)
        bindings.gain = &kUnitGain;
    if (m_fade.HasOutgoing(m_outputsSpectra) && m_fade.Outgoing().source == OutgoingFilter) {
        bindings.outgoingFilter = Filter()->Outgoing();
        bindings.outgoingOutputs = sides.first(ports);
    } else if (m_fade.HasOutgoing(m_outputsSpectra)) {
        bindings.outputs = sides.first(ports);
        Run(m_fade.Outgoing().source, bindings);
    }
    bindings.outputs = sides.last(ports);
    Run(source, bindings);
    // The new settings, or what returns from a bypass, go on unheard beside the old ones, where no outgoing side needs
    // the room.
    if ((source == PreviousSettings || (source == Bypassed && m_returnFrames)) && !m_fade.HasOutgoing(m_outputsSpectra))
        RunUnheard(sides);

    COrvaneXPE& engine = Engine();
    const std::size_t length = m_bindings.layout.outputs.width * m_bindings.layout.BlockFrames();
    const std::span<float> fades = engine.m_fadeBuffer.Data();
    const std::span<float> work =
        fades.subspan(2 * ports * length, CUnitFade::WorkLength(m_bindings.layout.BlockFrames()));
    for (std::size_t port = 0; port < ports; ++port) {
        if (m_bindings.layout.outputs.IsMuted(port))
            continue;
        const std::span<float> outgoing = fades.subspan(port * length, length);
        const std::span<float> incoming = fades.subspan((ports + port) * length, length);
        const std::span<const float> mixed =
            m_outputsSpectra ? m_fade.MixSpectra(outgoing, incoming, work, engine.m_tables, memory.outputs[port])
                             : m_fade.MixSamples(outgoing, incoming, memory.outputs[port]);
        if (float* const view = memory.outputViews[port])
            Add(mixed, {view, length}, {view, length});
    }
}

void CSectionUnit::DumpProperties(CDumpWriter& writer) const
{
    if (m_bypassed)
        writer.Line(u"Unit is bypassed");
    const ChannelMask inputCaps = m_descriptor.inputCaps == ANY_INPUT ? ~ChannelMask{0} : m_descriptor.inputCaps;
    writer.Mask(u"Input caps", inputCaps);
    writer.Mask(u"Output caps", m_descriptor.outputCaps == COPY_INPUT ? inputCaps : m_descriptor.outputCaps);
    writer.Mask(u"Inputs", m_routedInputs);
    writer.Mask(u"Outputs", m_routedOutputs);
    writer.Value(u"Gain", m_gain);
    if (const UserSettingsView settings = m_settings.View(); settings.type)
        writer.Value(u"UserSettings", settings.data, *settings.type);
}

} // namespace OrvaneXPE2
