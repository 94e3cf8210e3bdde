#include "engine/components/stage.h"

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
    for (const std::size_t index : CSetBits(ExistingChildren()))
        Section(index).TraceBegin();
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
        for (const std::size_t index : CSetBits(*m_enabledSections)) {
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
    return Result::Ok;
}

void CXPEStage::PrepareIdle(LayoutPass pass)
{
    for (const std::size_t index : CSetBits(ExistingChildren()))
        Section(index).PrepareIdle(pass);
}

void CXPEStage::Settle(EOutcome outcome)
{
    m_enabledSections.Settle(outcome);
    AXPEComponent::Settle(outcome);
}

ChannelTable CXPEStage::Connect(const ChannelTable& inputs, const CWorkArea& workArea)
{
    const ChannelTable outputs = workArea.NextTable(inputs, m_routing.outputs, m_routing.locked);
    m_runningSections = m_routing.usedSections;
    m_runningOutputs = m_routing.outputs;
    for (const std::size_t index : CSetBits(m_runningSections))
        Section(index).Connect({inputs, outputs, m_flags});
    return outputs;
}

void CXPEStage::ProcessBlock()
{
    for (const std::size_t channel : CSetBits(m_runningOutputs))
        m_flags[channel] = {};
    for (const std::size_t index : CSetBits(m_runningSections))
        Section(index).ProcessBlock();
}

void CXPEStage::DumpProperties(CDumpWriter& writer) const
{
    writer.Mask(u"Inputs", m_routing.inputs);
    writer.Mask(u"Outputs", m_routing.outputs);
    writer.Mask(u"Locked", m_routing.locked);
}

} // namespace OrvaneXPE2
