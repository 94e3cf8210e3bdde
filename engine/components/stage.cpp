#include "engine/components/stage.h"

#include "engine/engine.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2 {

CXPEStage::CXPEStage(AXPEComponent& engine, const CXPEStageDesc& descriptor)
    : AXPEChainComponent(kKind, engine, descriptor), m_descriptor(descriptor)
{}

Result CXPEStage::Init()
{
    RETURN_IF_FAILED(CreateChildren<CStageSection>("OrvaneXPE2::CXPEStage::Init", *this, m_descriptor));
    m_enabledSections.Initialize(ExistingChildren());
    return Result::Ok;
}

Result CXPEStage::SetEnabledChildren(std::uint64_t mask)
{
    return ChangeEnabledChildren(EProperty::EnabledSections, mask);
}

Result CXPEStage::HandleProperty(EProperty /*property*/, const PropertyValue& value)
{
    m_enabledSections.Set(std::get<std::uint64_t>(value) & ExistingChildren());
    return Result::Ok;
}

void CXPEStage::TraceBegin(AXPEChainComponent& next)
{
    m_next = &next;
    m_routing = {};
    m_tracedSections = IsEnabled() ? *m_enabledSections : 0;
    for (const std::size_t index : CSetBits(ExistingChildren())) {
        Section(index).TraceBegin();
        if (Section(index).IsTraced())
            m_tracedSections |= Bit(index);
    }
}

Result CXPEStage::TraceChan(std::size_t channel, ESignalType type, bool& routed)
{
    if (!HasBit(m_routing.traced[type], channel)) {
        if (HasBit(m_descriptor.passThrough, channel)) {
            RETURN_IF_FAILED(m_next->TraceChan(channel, type, routed));
            if (routed) {
                RETURN_IF_FAILED(SetRouted(channel, type, type));
                m_routing.locked |= Bit(channel);
            }
        }
        for (const std::size_t index : CSetBits(m_tracedSections)) {
            RETURN_IF_FAILED(Section(index).TraceChan(channel, type, routed));
            if (routed) {
                RETURN_IF_FAILED(SetRouted(channel, type, Section(index).OutputTypeFor(type)));
                m_routing.usedSections |= Bit(index);
            }
        }
        m_routing.traced[type] |= Bit(channel);
    }
    routed = HasBit(m_routing.routed[type], channel);
    return Result::Ok;
}

Result CXPEStage::TraceOutput(std::size_t channel, ESignalType type, bool& routed)
{
    RETURN_IF_FAILED(m_next->TraceChan(channel, type, routed));
    if (!routed)
        return Result::Ok;
    m_routing.outputs |= Bit(channel);
    return ClaimType(m_routing.outputsByType, channel, type);
}

Result CXPEStage::SetRouted(std::size_t channel, ESignalType inputType, ESignalType outputType)
{
    if (outputType != kSig_AnyType)
        RETURN_IF_FAILED(ClaimType(m_routing.inputsByOutputType, channel, outputType));
    m_routing.width = std::max(m_routing.width, SignalWidth(outputType));
    m_routing.inputs |= Bit(channel);
    m_routing.routed[inputType] |= Bit(channel);
    return Result::Ok;
}

Result CXPEStage::ClaimType(MasksByType& masks, std::size_t channel, ESignalType type)
{
    masks[type] |= Bit(channel);
    if (std::ranges::count_if(masks, [channel](ChannelMask mask) { return HasBit(mask, channel); }) > 1)
        return ReportError("OrvaneXPE2::CXPEStage::TracingData::SetRouted", Result::InvalidParameter,
                           u"Routing error in stage %s: cannot output different signal types on the same channel",
                           GetName());
    return Result::Ok;
}

Result CXPEStage::TraceEnd() const
{
    if (m_routing.outputs & m_routing.locked)
        return ReportError("OrvaneXPE2::CXPEStage::TraceEnd", Result::InvalidParameter,
                           u"Routing error in stage %s: cannot use locked channel as output", GetName());
    return Result::Ok;
}

Result CXPEStage::Prepare(SharedNeeds& needs, LayoutPass pass)
{
    for (const std::size_t index : CSetBits(m_routing.usedSections))
        RETURN_IF_FAILED(Section(index).Prepare(needs, pass));
    needs.viewFloats += CountBits(LeavingOutputs()) * m_routing.width * Engine().Layout().specs.nBlockFrames;
    return Result::Ok;
}

Result CXPEStage::PrepareIdle(LayoutPass pass)
{
    for (const std::size_t index : CSetBits(ExistingChildren()))
        RETURN_IF_FAILED(Section(index).PrepareIdle(pass));
    return Result::Ok;
}

void CXPEStage::Settle(EOutcome outcome)
{
    m_enabledSections.Settle(outcome);
    AXPEComponent::Settle(outcome);
}

Result CXPEStage::HoldValues(bool resumes)
{
    m_enabledSections.Hold(resumes);
    return AXPEComponent::HoldValues(resumes);
}

ChannelMask CXPEStage::LeavingOutputs() const
{
    ChannelMask channels = 0;
    for (const std::size_t section : CSetBits(m_routing.usedSections)) {
        for (const std::size_t unit : CSetBits(Section(section).GetActiveChildren())) {
            if (Section(section).GetUnit(unit).IsLeaving())
                channels |= Section(section).GetUnit(unit).RoutedOutputs();
        }
    }
    return channels;
}

ChannelTable CXPEStage::Connect(const ChannelTable& inputs, ChannelTable& views, const CWorkArea& workArea,
                                bool restarts)
{
    COrvaneXPE& engine = Engine();
    m_running = m_routing;
    m_runningEnabled = IsEnabled();
    m_inputs = inputs;
    m_outputs = workArea.NextTable(inputs, m_routing.outputs, m_routing.locked);

    // A view of each channel without what leaving units add to it: in this stage's share of the engine's views.
    const ChannelTable inputViews = views;
    m_views = {};
    m_viewChannels = LeavingOutputs();
    const std::size_t length = m_routing.width * engine.Layout().specs.nBlockFrames;
    for (const std::size_t channel : CSetBits(m_viewChannels)) {
        m_views[channel] = engine.m_viewBuffer.Data().subspan(engine.m_viewsTaken, length).data();
        engine.m_viewsTaken += length;
    }
    views = m_views;

    for (const std::size_t index : CSetBits(m_routing.usedSections))
        Section(index).Connect({m_inputs, m_outputs, m_flags, inputViews, m_views});
    // Units that come into use start from silence: what they delay has to come through before they are faded in.
    if (IsEntering() && engine.HasRun() && !restarts) {
        m_passWeights = {1, 1};
        std::size_t latency = 0;
        for (const std::size_t index : CSetBits(m_routing.usedSections))
            latency = std::max(latency, Section(index).Latency());
        const std::size_t frames = engine.Layout().specs.nBlockFrames;
        m_passHeld = (latency + frames - 1) / frames;
    } else if (!m_wasChained || restarts) {
        m_passWeights = {};
        m_passHeld = 0;
    }
    return m_outputs;
}

void CXPEStage::ProcessBlock()
{
    const std::size_t length = m_running.width * Engine().Layout().specs.nBlockFrames;
    for (const std::size_t channel : CSetBits(m_running.outputs))
        m_flags[channel] = {};
    for (const std::size_t channel : CSetBits(m_viewChannels))
        SignalPrimitives::Zero({m_views[channel], length});
    for (const std::size_t index : CSetBits(m_running.usedSections))
        Section(index).ProcessBlock();
    for (const std::size_t channel : CSetBits(m_viewChannels)) {
        const std::span<float> view(m_views[channel], length);
        SignalPrimitives::Subtract({m_outputs[channel], length}, view, view);
    }

    const bool isHeld = m_passHeld > 0;
    if (isHeld)
        --m_passHeld;
    // While a change is held back, the stage sounds as it did before it.
    const float weight = Engine().HoldsChange() && !isHeld ? m_passWeights[1] : m_runningEnabled && !isHeld ? 0 : 1;
    m_passWeights = {m_passWeights[1], weight};
    if (m_passWeights == std::array<float, 2>{} || m_running.width != kWaveWidth)
        return;
    const std::size_t frames = Engine().Layout().specs.nBlockFrames;
    const std::span<float> difference = Engine().m_fadeBuffer.Data().first(frames);
    for (const std::size_t channel : CSetBits(m_running.outputs & m_running.inputs)) {
        const std::span<const float> input(m_inputs[channel], frames);
        const std::span<float> output(m_outputs[channel], frames);
        if (m_passWeights == std::array<float, 2>{1, 1}) { // every sample as the chain has it without the stage
            m_flags[channel].current = false;
            SignalPrimitives::Copy(input, output);
            continue;
        }
        if (std::exchange(m_flags[channel].current, false))
            SignalPrimitives::Zero(output);
        SignalPrimitives::Subtract(input, output, difference);
        SignalPrimitives::AddScaledRamped(difference, m_passWeights[0], m_passWeights[1], output);
    }
}

void CXPEStage::DumpProperties(CDumpWriter& writer) const
{
    writer.Mask(u"Inputs", m_routing.inputs);
    writer.Mask(u"Outputs", m_running.outputs);
    writer.Mask(u"Locked", m_routing.locked);
}

} // namespace OrvaneXPE2
