/*
 * Turns a data set's declared bytes into spectra, through one of two stateless formatters chosen
 * by source type. `Adopt` makes the source, `Prepare` validates the job and sets `blocks` and
 * `partitionLength`, and `FormatStep` then fills one spectrum at a time. `Prepare` must succeed,
 * and `spectra` must have its full length, before a step runs.
 */
#include "engine/filters/filter_formatter.h"

namespace OrvaneXPE2 {
namespace {

Result ReportBadBuffer()
{
    return ReportError("OrvaneXPE2::CFilterDataSet::Init", Result::InvalidParameter,
                       u"Erroneous descriptor: bad data set buffer");
}

class CPartitionedFilterFormatter final : public AFilterFormatter {
public:
    EFilterData ProducedKind() const override { return EFilterData::Partitions; }

    Result Adopt(std::span<const std::byte> staticData, FilterSource& source) const override
    {
        const auto* header = reinterpret_cast<const FirDataHeader*>(staticData.data());
        // The size is tested first, so the header is not read from a span too short for it. Null
        // taps pass with a count of 0, which gives an empty response.
        if (staticData.size() < sizeof(FirDataHeader) || (header->count != 0 && !header->taps))
            return ReportBadBuffer();
        // Sources compare by pointer, so a fresh copy also counts as new content.
        source.taps = std::make_shared<Common::AlignedVector<float>>(header->taps, header->taps + header->count);
        return Result::Ok;
    }

    Result Prepare(FormattedFilter& filter) const override
    {
        const FormatJob& job = filter.job;
        if (!job.source.taps && !job.source.packed)
            return ReportBadBuffer();
        RETURN_IF_FAILED(CPartitioner::Validate(job.specs));
        const std::size_t taps = job.source.taps ? job.source.taps->size() : job.source.packed->Count();
        filter.blocks = CPartitioner::CountPartitions(taps, job.sourceRate, job.specs);
        filter.partitionLength = kSpectrumWidth * job.specs.nBlockFrames;
        return Result::Ok;
    }

    std::size_t CountSteps(const FormattedFilter& filter) const override { return filter.blocks; }

    void FormatStep(FormattedFilter& filter, std::span<const float> taps, CPartitioner& partitioner,
                    std::size_t step) const override
    {
        partitioner.Transform(taps, step, std::span(filter.spectra).subspan(step * filter.partitionLength));
    }
};

class CForwardingFilterFormatter final : public AFilterFormatter {
public:
    EFilterData ProducedKind() const override { return EFilterData::Base3D; }

    Result Adopt(std::span<const std::byte> staticData, FilterSource& source) const override
    {
        if (staticData.size() < sizeof(AIR3DBase))
            return ReportBadBuffer();
        // Sharing ownership with an empty pointer gives one that tests as set but never deletes
        // the base.
        const std::shared_ptr<void> noOwner;
        source.base = {noOwner, reinterpret_cast<const AIR3DBase*>(staticData.data())};
        return Result::Ok;
    }

    Result Prepare(FormattedFilter& filter) const override
    {
        const FormatJob& job = filter.job;
        if (!job.source.base)
            return ReportBadBuffer();
        RETURN_IF_FAILED(CPartitioner::Validate(job.specs));
        RETURN_IF_FAILED(job.source.base->CreateFreqWinBase({job.sourceRate, job.specs}, filter.base));
        filter.blocks = filter.base->GetPartitionCount();
        filter.partitionLength = filter.base->GetPartitionLength();
        return Result::Ok;
    }

    std::size_t CountSteps(const FormattedFilter& filter) const override
    {
        // A base without responses takes no steps, so its empty table is never written.
        return filter.base->GetResponseCount() * filter.blocks;
    }

    void FormatStep(FormattedFilter& filter, std::span<const float> /*taps*/, CPartitioner& partitioner,
                    std::size_t step) const override
    {
        // Steps go through all partitions of one response before the next: with 4 blocks, step 6
        // is response 1, partition 2. The base gets the whole table, since it finds the place
        // itself.
        filter.base->BuildSpectrum(partitioner, step / filter.blocks, step % filter.blocks, filter.spectra);
    }
};

constexpr CPartitionedFilterFormatter kPartitioned;
constexpr CForwardingFilterFormatter kForwarding;

} // namespace

const AFilterFormatter* GetFilterFormatter(EFilterSourceType type)
{
    switch (type) {
    case EFilterSourceType::Taps:
        return &kPartitioned;
    case EFilterSourceType::Base3D:
        return &kForwarding;
    // Also catches values outside the enumeration.
    default:
        return nullptr;
    }
}

} // namespace OrvaneXPE2
