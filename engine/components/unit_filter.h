// A unit's filter and its data sets: the responses that it can run with, and the one formatted for the stream.
#pragma once

#include "engine/components/component.h"
#include "engine/filters/partitioner.h"

namespace OrvaneXPE2 {

class CFilterDataSet final : public AXPEComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::DataSet;

    CFilterDataSet(AXPEComponent& filter, const CFilterDataSetDesc& descriptor);
    Result Init();

    /// Replace the content, at the declared rate. Data that the stream cannot run with is refused at once, even
    /// while the unit is not in use.
    Result SetTaps(Common::AlignedVector<float> taps);
    Result SetBase(std::shared_ptr<const AIR3DBase> base);

    /// The storage of the taps that were last replaced, to fill with the next: its pages have been touched already.
    Common::AlignedVector<float> TakeSpareTaps() { return std::exchange(m_spareTaps, {}); }

    const CFilterDataSetDesc& Descriptor() const { return m_descriptor; }

    /// The formatting of the current content for the engine's layout.
    FormatJob Job() const;

private:
    Result SetData(const FilterSource& source);

    Result HandleProperty(EProperty property, const PropertyValue& value) override;
    void Settle(EOutcome outcome) override;

    const CFilterDataSetDesc& m_descriptor;
    CRevertibleT<FilterSource> m_source;
    Common::AlignedVector<float> m_spareTaps;
};

class CUnitFilter final : public AXPEComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::Filter;

    CUnitFilter(AXPEComponent& unit, const CUnitFilterDesc& descriptor);
    Result Init();

    std::uint64_t GetActiveChildren() const override { return *m_chosen; }

    /// Chooses the data set for `id` and the engine's rate, to be formatted when the layout is applied unless that
    /// has been done. Gives the number of its partitions.
    Result InitAllocStreaming(std::uint32_t id, std::size_t& blocks);

    const FormattedFilter* Streaming() const { return m_streaming.Current(); }

private:
    const CFilterDataSet& DataSet(std::size_t index) const
    {
        return static_cast<const CFilterDataSet&>(*m_children[index]);
    }

    std::optional<std::size_t> Choose(std::uint32_t id) const;
    Result StageFormat(const CFilterDataSet& dataSet);
    void Format();
    void Settle(EOutcome outcome) override;

    const CUnitFilterDesc& m_descriptor;
    CRevertibleT<std::uint64_t> m_chosen;        ///< as a mask of children
    CMemBuffer<FormattedFilter> m_streaming;     ///< kept while the unit is out of use, so that its return is quick
    std::unique_ptr<CPartitioner> m_partitioner; ///< likewise
};

} // namespace OrvaneXPE2
