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

Result CFilterDataSet::SetPackedTaps(std::shared_ptr<const APackedTaps> taps)
{
    return SetData({.packed = std::move(taps)});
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

/// A filter on its way to take over: the taps that are still to be unpacked, a block's worth at a time, then the steps
/// that are still to be taken. Its work is shared out evenly over a fixed number of calls.
struct CUnitFilter::Formatting {
    /// A change lands within this many audio calls, however long the filter: 90 ms of audio.
    static constexpr std::size_t kCalls = 9;
    /// Inflating a block's worth of taps costs about as much as two transforms of a partition.
    static constexpr std::size_t kPieceWork = 2;

    std::span<const float> Taps() const
    {
        return filter->job.source.taps ? std::span<const float>(*filter->job.source.taps) : unpacked;
    }
    std::size_t PieceLength() const { return filter->job.specs.nBlockFrames; }
    bool IsUnpacked() const { return unpacked.size() == unpackedCount; }
    bool IsReady() const { return !failed && IsUnpacked() && step == steps; }

    std::unique_ptr<FormattedFilter> filter;
    const AFilterFormatter* formatter = nullptr;
    std::unique_ptr<APackedTaps::AReader> reader;
    Common::UnsetAlignedVector<float> unpacked;
    std::size_t unpackedCount = 0;
    std::size_t step = 0;
    std::size_t steps = 0;
    std::size_t workPerCall = 0;
    bool failed = false;
};

CUnitFilter::CUnitFilter(AXPEComponent& unit, const CUnitFilterDesc& descriptor)
    : AXPEComponent(kKind, unit, descriptor), m_descriptor(descriptor)
{}

CUnitFilter::~CUnitFilter()
{
    StopFormatting();
}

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
    m_takesOver = false;

    const CFilterDataSet& dataSet = DataSet(*chosen);
    const FormatJob job = dataSet.Job();
    if (m_current && m_current->job == job) {
        StopFormatting();
        blocks = m_current->blocks;
        return Result::Ok;
    }

    // While the engine runs, what plays goes on until its successor is ready, if it can at the stream's format.
    const bool inSteps = m_current && m_current->job.specs == job.specs && Engine().HasRun();
    // One that failed while the stream played is not tried again before its data changes: the previous one plays on.
    if (!m_next || (m_next->failed && !inSteps) || m_next->filter->job != job)
        RETURN_IF_FAILED(StartFormatting(job, *dataSet.Descriptor().formatter));
    if (inSteps && !m_next->IsReady()) {
        if (!m_next->failed)
            RETURN_IF_FAILED(Engine().AddFormatting(*this));
        blocks = m_current->blocks;
        return Result::Ok;
    }
    if (m_next->failed)
        return Result::ThirdPartyError; // reported when it failed

    StopFormatting();
    RETURN_IF_FAILED(Unpack(*m_next, SIZE_MAX));
    m_takesOver = true;
    blocks = m_next->filter->blocks;
    return Result::Ok;
}

Result CUnitFilter::StartFormatting(const FormatJob& job, const AFilterFormatter& formatter)
{
    StopFormatting();
    m_outgoing = nullptr;  // its spectra may be reused
    if (m_next && m_spare) // its spectra have been touched already
        m_spare->spectra = std::move(m_next->filter->spectra);
    m_next.reset();

    return CMemBuffer<FormattedFilter>::Allocate([&] {
        auto filter = std::make_unique<FormattedFilter>(FormattedFilter{job});
        RETURN_IF_FAILED(formatter.Prepare(*filter));
        auto next = std::make_unique<Formatting>();
        next->formatter = &formatter;
        // The spectra of the filter before last are overwritten if there is room: fresh pages are dear.
        if (m_spare && m_spare->spectra.capacity() >= filter->Length())
            filter->spectra = std::move(m_spare->spectra);
        filter->spectra.resize(filter->Length());
        if (!m_partitioner || !m_partitioner->IsFor(job.sourceRate, job.specs))
            m_partitioner = std::make_unique<CPartitioner>(job.sourceRate, job.specs);
        if (job.source.packed) {
            RETURN_IF_FAILED(job.source.packed->Open(next->reader));
            next->unpacked.resize(job.source.packed->Count());
        }
        next->steps = formatter.CountSteps(*filter);
        next->filter = std::move(filter);

        const std::size_t pieces = (next->unpacked.size() + next->PieceLength() - 1) / next->PieceLength();
        const std::size_t work = Formatting::kPieceWork * pieces + next->steps;
        next->workPerCall =
            std::max<std::size_t>(Formatting::kPieceWork, (work + Formatting::kCalls - 1) / Formatting::kCalls);
        m_next = std::move(next);
        return Result::Ok;
    });
}

Result CUnitFilter::Unpack(Formatting& next, std::size_t pieces)
{
    for (; pieces > 0 && !next.IsUnpacked(); --pieces) {
        const std::size_t length = std::min(next.PieceLength(), next.unpacked.size() - next.unpackedCount);
        if (const Result result = next.reader->Read(std::span(next.unpacked).subspan(next.unpackedCount, length));
            Failed(result)) {
            next.failed = true;
            return result;
        }
        next.unpackedCount += length;
    }
    if (next.IsUnpacked())
        next.reader.reset();
    return Result::Ok;
}

bool CUnitFilter::FormatSome()
{
    Formatting& next = *m_next;
    std::size_t work = next.workPerCall;
    if (!next.IsUnpacked()) {
        const std::size_t before = next.unpackedCount;
        if (Failed(Unpack(next, work / Formatting::kPieceWork)))
            return true;
        const std::size_t pieces = (next.unpackedCount - before + next.PieceLength() - 1) / next.PieceLength();
        work -= pieces * Formatting::kPieceWork;
    }
    TakeSteps(next, work);
    return next.IsReady();
}

void CUnitFilter::TakeSteps(Formatting& next, std::size_t count)
{
    for (; count > 0 && next.step < next.steps; --count)
        next.formatter->FormatStep(*next.filter, next.Taps(), *m_partitioner, next.step++);
}

void CUnitFilter::StopFormatting()
{
    Engine().RemoveFormatting(*this);
}

void CUnitFilter::Settle(EOutcome outcome)
{
    if (outcome == EOutcome::Applied && m_takesOver) {
        TakeSteps(*m_next, SIZE_MAX);
        m_spare = std::exchange(m_current, std::move(m_next->filter));
        m_outgoing = Engine().HasRun() ? m_spare.get() : nullptr;
        m_next.reset();
    } else if (m_takesOver && Engine().HasRun()) {
        // Ready, but refused with the rest of the change: it tries again in the next call.
        Ignore(Engine().AddFormatting(*this));
    }
    m_takesOver = false;
    m_chosen.Settle(outcome);
    AXPEComponent::Settle(outcome);
}

} // namespace OrvaneXPE2
