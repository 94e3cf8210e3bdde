#include "engine/components/unit_filter.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2 {
namespace {

/// The stream's own rate is best. Of its multiples the lowest wins, of other rates the highest.
bool IsBetterRate(std::uint32_t candidate, std::uint32_t chosen, std::uint32_t rate)
{
    if (candidate == rate || chosen == rate)
        return candidate == rate;
    if (candidate % rate != 0)
        return candidate > chosen;
    return chosen % rate != 0 || candidate < chosen;
}

} // namespace

CFilterDataSet::CFilterDataSet(AXPEComponent& filter, const CFilterDataSetDesc& descriptor)
    : AXPEComponent(kKind, filter, descriptor), m_descriptor(descriptor)
{}

Result CFilterDataSet::Init()
{
    FilterSource source;
    RETURN_IF_FAILED(m_descriptor.formatter->Adopt(m_descriptor.staticData, source));
    m_source.Initialize(source);
    return Result::Ok;
}

Result CFilterDataSet::SetTaps(Common::AlignedVector<float> taps)
{
    constexpr std::string_view kContext = "OrvaneXPE2::CFilterDataSet::SetTaps";
    if (!std::ranges::all_of(taps, [](float tap) { return std::isfinite(tap); }))
        return ReportError(kContext, Result::InvalidParameter, u"Filter taps must be finite");

    FilterSource source;
    RETURN_IF_FAILED(CatchOutOfMemory(
        kContext, [&] { source.taps = std::make_shared<Common::AlignedVector<float>>(std::move(taps)); }));
    return SetData(source);
}

Result CFilterDataSet::SetBase(std::shared_ptr<const AIR3DBase> base)
{
    return SetData({.base = std::move(base)});
}

Result CFilterDataSet::SetData(const FilterSource& source)
{
    FormattedFilter trial{Job()};
    trial.job.source = source;
    RETURN_IF_FAILED(m_descriptor.formatter->Prepare(trial));
    return ChangeProperty(EProperty::DataSetData, source, *m_source);
}

Result CFilterDataSet::HandleProperty(EProperty /*property*/, const PropertyValue& value)
{
    m_source.Set(std::get<FilterSource>(value));
    return Result::Ok;
}

void CFilterDataSet::Settle(EOutcome outcome)
{
    // A filter that was made from the old taps has no more use for them than to tell that they are the old ones.
    const auto& old = m_source.Applied().taps;
    if (outcome == EOutcome::Applied && old && old != m_source->taps)
        m_spareTaps = std::move(*old);
    m_source.Settle(outcome);
}

FormatJob CFilterDataSet::Job() const
{
    return {*m_source, m_descriptor.frequency, Engine().Layout().specs};
}

CUnitFilter::CUnitFilter(AXPEComponent& unit, const CUnitFilterDesc& descriptor)
    : AXPEComponent(kKind, unit, descriptor), m_descriptor(descriptor)
{}

Result CUnitFilter::Init()
{
    return CreateChildren<CFilterDataSet>("OrvaneXPE2::CUnitFilter::Init", *this, m_descriptor);
}

std::optional<std::size_t> CUnitFilter::Choose(std::uint32_t id) const
{
    const std::uint32_t rate = Engine().Layout().specs.uAudioFrequency;
    const std::vector<CFilterDataSetDesc>& sets = m_descriptor.children;
    std::optional<std::size_t> chosen;
    for (std::size_t index = 0; index < sets.size(); ++index) {
        if (sets[index].id == id && (!chosen || IsBetterRate(sets[index].frequency, sets[*chosen].frequency, rate)))
            chosen = index;
    }
    return chosen;
}

Result CUnitFilter::InitAllocStreaming(std::uint32_t id, std::size_t& blocks)
{
    const std::optional<std::size_t> chosen = Choose(id);
    if (!chosen)
        return ReportError("OrvaneXPE2::CUnitFilter::InitAllocStreaming", Result::NotFound,
                           u"Could not find an appropriate filter for data set %u", id);
    m_chosen.Set(Bit(*chosen));

    if (!m_streaming.Current() || m_streaming.Current()->job != DataSet(*chosen).Job())
        RETURN_IF_FAILED(StageFormat(DataSet(*chosen)));
    blocks = m_streaming.Next()->blocks;
    return Result::Ok;
}

Result CUnitFilter::StageFormat(const CFilterDataSet& dataSet)
{
    RETURN_IF_FAILED(m_streaming.Stage(FormattedFilter{dataSet.Job()}));
    FormattedFilter& filter = *m_streaming.Staged();
    RETURN_IF_FAILED(dataSet.Descriptor().formatter->Prepare(filter));

    // The old spectra are overwritten if there is room: fresh pages would cost more than all the transforms.
    const FormattedFilter* const old = m_streaming.Current();
    return CMemBuffer<FormattedFilter>::Allocate([&] {
        if (!m_partitioner || !m_partitioner->IsFor(filter.job.sourceRate, filter.job.specs))
            m_partitioner = std::make_unique<CPartitioner>(filter.job.sourceRate, filter.job.specs);
        m_partitioner->Reserve(filter.blocks);
        if (!old || old->job.specs != filter.job.specs || old->spectra.capacity() < filter.Length())
            filter.spectra.reserve(filter.Length());
    });
}

void CUnitFilter::Format()
{
    FormattedFilter& filter = *m_streaming.Staged();
    if (filter.spectra.capacity() < filter.Length())
        filter.spectra = std::move(m_streaming.Current()->spectra);
    filter.spectra.assign(filter.Length(), 0.0f);
    DataSet(*CSetBits(*m_chosen)).Descriptor().formatter->Format(filter, *m_partitioner);
}

void CUnitFilter::Settle(EOutcome outcome)
{
    if (outcome == EOutcome::Applied && m_streaming.Staged())
        Format();
    m_chosen.Settle(outcome);
    m_streaming.Settle(outcome);
    AXPEComponent::Settle(outcome);
}

} // namespace OrvaneXPE2
