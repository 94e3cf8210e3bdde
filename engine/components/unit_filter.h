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
    Result SetPackedTaps(std::shared_ptr<const APackedTaps> taps);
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

/// A unit's response, formatted for the stream. A new one is formatted beside the one that plays, a few steps in each
/// audio call, and takes over once it is ready; until then the previous one plays on, whole. Only a filter that has
/// nothing to play at the stream's format yet, or one that changes while the engine has not run, is formatted at once.
class CUnitFilter final : public AXPEComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::Filter;

    CUnitFilter(AXPEComponent& unit, const CUnitFilterDesc& descriptor);
    ~CUnitFilter() override;
    Result Init();

    std::uint64_t GetActiveChildren() const override { return *m_chosen; }

    /// Chooses the data set for `id` and the engine's rate, to be formatted unless that has been done or is under
    /// way. Gives the number of partitions of what will play.
    Result InitAllocStreaming(std::uint32_t id, std::size_t& blocks);

    const FormattedFilter* Streaming() const { return m_current.get(); }

    /// The filter that the one streaming took over from while audio ran, for the blocks in which the unit cross-fades
    /// the two; null once the unit has released it, or when it is about to be reused.
    const FormattedFilter* Outgoing() const { return m_outgoing; }
    void ReleaseOutgoing() { m_outgoing = nullptr; }

    /// Takes the next steps of the filter that is on its way. Gives true once it is ready to take over, or has been
    /// given up; either way it needs no more steps.
    bool FormatSome();

private:
    struct Formatting;

    const CFilterDataSet& DataSet(std::size_t index) const
    {
        return static_cast<const CFilterDataSet&>(*m_children[index]);
    }

    std::optional<std::size_t> Choose(std::uint32_t id) const;
    Result StartFormatting(const FormatJob& job, const AFilterFormatter& formatter);
    Result Unpack(Formatting& next, std::size_t pieces);
    void TakeSteps(Formatting& next, std::size_t count);
    void StopFormatting();
    void Settle(EOutcome outcome) override;

    const CUnitFilterDesc& m_descriptor;
    CRevertibleT<std::uint64_t> m_chosen;       ///< as a mask of children
    std::unique_ptr<FormattedFilter> m_current; ///< kept while the unit is out of use, so that its return is quick
    std::unique_ptr<FormattedFilter> m_spare;   ///< the one before, whose spectra the next one reuses
    std::unique_ptr<Formatting> m_next;
    bool m_takesOver = false; ///< `m_next` replaces `m_current` if the change in hand is applied
    std::unique_ptr<CPartitioner> m_partitioner;

    const FormattedFilter* m_outgoing = nullptr; ///< `m_spare`, while the unit fades out of it
};

} // namespace OrvaneXPE2
