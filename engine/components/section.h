// A section: the units of one processor kind within a stage, switched and scaled together.
#pragma once

#include "engine/components/unit.h"

namespace OrvaneXPE2 {

class CXPEStage;

class CStageSection final : public AXPEComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::Section;

    CStageSection(CXPEStage& stage, const CStageSectionDesc& descriptor);
    Result Init();

    /// A section has at least one.
    CSectionUnit& GetUnit(std::size_t index = 0) const { return static_cast<CSectionUnit&>(*m_children[index]); }

    std::uint64_t GetEnabledChildren() const override { return *m_enabledUnits; }
    Result SetEnabledChildren(std::uint64_t mask) override;
    std::uint64_t GetActiveChildren() const override { return m_usedUnits; }

    float GetGain() const { return m_gain; }
    Result SetGain(float gain);

    /// Which of their data sets the units' filters choose from.
    std::uint32_t GetDataSetId() const { return *m_dataSetId; }
    Result SetDataSetId(std::uint32_t id);

    // For the stage and the units.

    CXPEStage& Stage() const { return m_stage; }
    const ASignalBlockProcessor& Processor() const { return *m_descriptor.processor; }
    ESignalType InputType() const { return m_inputType; }
    /// `kSig_AnyType` for an analyser, which outputs nothing.
    ESignalType OutputTypeFor(ESignalType input) const;

    void TraceBegin();
    /// Whether routing follows channels into the section: it is switched on, or some unit of it plays on.
    bool IsTraced() const { return m_tracedUnits != 0; }
    Result TraceChan(std::size_t channel, ESignalType type, bool& routed);
    Result Prepare(SharedNeeds& needs, LayoutPass pass) const;
    Result PrepareIdle(LayoutPass pass) const;
    void Connect(const StageConnections& connections);
    /// The longest latency of the units in use.
    std::size_t Latency() const;
    void ProcessBlock() const;

private:
    Result HandleProperty(EProperty property, const PropertyValue& value) override;
    void DumpProperties(CDumpWriter& writer) const override;
    void Settle(EOutcome outcome) override;
    Result HoldValues(bool resumes) override;

    CXPEStage& m_stage;
    const CStageSectionDesc& m_descriptor;
    CRevertibleT<std::uint64_t> m_enabledUnits;
    CRevertibleT<std::uint32_t> m_dataSetId;
    float m_gain = 1;
    std::uint64_t m_usedUnits = 0; ///< in the layout in hand, which may wait while the one before runs
    std::uint64_t m_runningUnits = 0;
    std::uint64_t m_tracedUnits = 0;        ///< the units switched on, and those that play on
    ESignalType m_inputType = kSig_AnyType; ///< as routed
};

} // namespace OrvaneXPE2
