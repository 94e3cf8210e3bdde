#include "engine/components/section.h"

#include "engine/components/stage.h"

namespace OrvaneXPE2 {

CStageSection::CStageSection(CXPEStage& stage, const CStageSectionDesc& descriptor)
    : AXPEComponent(kKind, stage, descriptor), m_stage(stage), m_descriptor(descriptor)
{}

Result CStageSection::Init()
{
    RETURN_IF_FAILED(CreateChildren<CSectionUnit>("OrvaneXPE2::CStageSection::Init", *this, m_descriptor));
    m_enabledUnits.Initialize(ExistingChildren());
    return Result::Ok;
}

Result CStageSection::SetEnabledChildren(std::uint64_t mask)
{
    return ChangeEnabledChildren(EProperty::EnabledUnits, mask);
}

Result CStageSection::SetGain(float gain)
{
    return gain == m_gain ? Result::Ok : ChangeProperty(EProperty::SectionGain, gain, m_gain);
}

Result CStageSection::SetDataSetId(std::uint32_t id)
{
    return ChangeProperty(EProperty::DataSetId, id, *m_dataSetId);
}

Result CStageSection::HandleProperty(EProperty property, const PropertyValue& value)
{
    switch (property) {
    case EProperty::EnabledUnits:
        m_enabledUnits.Set(std::get<std::uint64_t>(value) & ExistingChildren());
        return Result::Ok;
    case EProperty::DataSetId:
        m_dataSetId.Set(std::get<std::uint32_t>(value));
        return Result::Ok;
    case EProperty::SectionGain:
        RETURN_IF_FAILED(Processor().ValidateGain("OrvaneXPE2::CStageSection::HandleProperty", std::get<float>(value)));
        m_gain = std::get<float>(value);
        return Result::Ok;
    default:
        return AXPEComponent::HandleProperty(property, value);
    }
}

ESignalType CStageSection::OutputTypeFor(ESignalType input) const
{
    const ProcessorProperties& kind = Processor().Properties();
    if (kind.isAnalyser)
        return kSig_AnyType;
    return kind.output == kSig_AnyType ? input : kind.output;
}

void CStageSection::TraceBegin()
{
    // An analyser is told what really arrives, so that its own check of the layout can refuse it.
    const ProcessorProperties& kind = Processor().Properties();
    m_inputType = kind.isAnalyser ? kSig_AnyType : kind.input;
    m_usedUnits = 0;
    m_tracedUnits = IsEnabled() && m_stage.IsEnabled() ? *m_enabledUnits : 0;
    for (const std::size_t index : CSetBits(ExistingChildren())) {
        GetUnit(index).TraceBegin();
        if (GetUnit(index).KeepsPlaying())
            m_tracedUnits |= Bit(index);
    }
}

Result CStageSection::TraceChan(std::size_t channel, ESignalType type, bool& routed)
{
    routed = false;
    for (const std::size_t index : CSetBits(m_tracedUnits)) {
        bool routedByUnit = false;
        RETURN_IF_FAILED(GetUnit(index).TraceChan(channel, OutputTypeFor(type), routedByUnit));
        if (!routedByUnit)
            continue;

        if (m_inputType != kSig_AnyType && m_inputType != type)
            return ReportError(
                "OrvaneXPE2::CStageSection::TraceChan", Result::InvalidParameter,
                u"Routing error in section %s/%s: input signal type incompatible with the signal block processor",
                m_stage.GetName(), GetName());
        m_inputType = type;
        m_usedUnits |= Bit(index);
        routed = true;
    }
    return Result::Ok;
}

Result CStageSection::Prepare(SharedNeeds& needs, LayoutPass pass) const
{
    for (const std::size_t index : CSetBits(m_usedUnits))
        RETURN_IF_FAILED(GetUnit(index).Prepare(needs, pass));
    return Result::Ok;
}

Result CStageSection::PrepareIdle(LayoutPass pass) const
{
    for (const std::size_t index : CSetBits(ExistingChildren()))
        RETURN_IF_FAILED(GetUnit(index).PrepareIdle(pass));
    return Result::Ok;
}

void CStageSection::Settle(EOutcome outcome)
{
    m_enabledUnits.Settle(outcome);
    m_dataSetId.Settle(outcome);
    AXPEComponent::Settle(outcome);
}

Result CStageSection::HoldValues(bool resumes)
{
    m_enabledUnits.Hold(resumes);
    m_dataSetId.Hold(resumes);
    return AXPEComponent::HoldValues(resumes);
}

void CStageSection::Connect(const StageConnections& connections)
{
    m_runningUnits = m_usedUnits;
    for (const std::size_t index : CSetBits(m_runningUnits))
        GetUnit(index).Connect(connections);
}

std::size_t CStageSection::Latency() const
{
    std::size_t latency = 0;
    for (const std::size_t index : CSetBits(m_usedUnits))
        latency = std::max(latency, GetUnit(index).Latency());
    return latency;
}

void CStageSection::ProcessBlock() const
{
    for (const std::size_t index : CSetBits(m_runningUnits))
        GetUnit(index).ProcessBlock();
}

void CStageSection::DumpProperties(CDumpWriter& writer) const
{
    writer.Value(u"Gain", m_gain);
    writer.Value(u"Input signal", m_inputType);
    writer.Value(u"Output signal", OutputTypeFor(m_inputType));
}

} // namespace OrvaneXPE2
