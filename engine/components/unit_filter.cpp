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
    // Room for the copy of what a change replaces, which goes once the change settles.
    return Engine().ReserveRoom(1, 0);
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
    // A change that waits lands in an audio call, where the data that it replaces must not be freed, and the data
    // set may hold the last of it: a unit out of use gives back the response made from it first.
    if (!m_replaced)
        RETURN_IF_FAILED(CatchOutOfMemory("OrvaneXPE2::CFilterDataSet::SetData",
                                          [&] { m_replaced = std::make_unique<FilterSource>(); }));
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
    if (m_replaced && outcome == EOutcome::Applied && m_source.Applied() != *m_source)
        *m_replaced = m_source.Applied();
    // One spare is enough; what else it replaces goes with the change's own.
    if (outcome == EOutcome::Applied && old && old != m_source->taps && m_spareTaps.empty())
        m_spareTaps = std::move(*old);
    m_source.Settle(outcome);
    Engine().Spend(std::move(m_replaced), 0);
}

Result CFilterDataSet::HoldValues(bool resumes)
{
    m_source.Hold(resumes);
    // Taken back, the change waits again to land in an audio call, which must not free what it replaces.
    if (!resumes || m_replaced || *m_source == m_source.Applied())
        return Result::Ok;
    return CatchOutOfMemory("OrvaneXPE2::CFilterDataSet::HoldValues",
                            [&] { m_replaced = std::make_unique<FilterSource>(); });
}

FormatJob CFilterDataSet::Job() const
{
    return {*m_source, m_descriptor.frequency, Engine().Layout().specs};
}

/// A response on its way to take over: the taps that are still to be unpacked, a block's worth at a time, then the
/// steps that are still to be taken. Taps at the stream's rate are transformed as they are unpacked, a partition
/// from each piece, so that they need no room of their own. Its work is shared out evenly over a stretch of audio,
/// whatever the periods.
class CUnitFilter::CFormatting {
public:
    /// Where it stands. Work moves it on in this order, and only `DoWork` moves it.
    enum class EState { Streaming, Unpacking, Transforming, Ready, Failed };

    /// Inflating a block's worth of taps costs about one and a half transforms of a partition.
    static constexpr std::size_t kPieceWork = 3;
    static constexpr std::size_t kTransformWork = 2;

    /// Takes all the memory that the formatting will need, but touches none of the spectra.
    static Result Create(const FormatJob& job, const AFilterFormatter& formatter, std::unique_ptr<CFormatting>& created)
    {
        return CMemBuffer<CFormatting>::Allocate([&] {
            auto filter = std::make_unique<FormattedFilter>(FormattedFilter{job});
            RETURN_IF_FAILED(formatter.Prepare(*filter));
            filter->spectra.resize(filter->Length());
            auto formatting = std::unique_ptr<CFormatting>(new CFormatting(std::move(filter), formatter));
            formatting->m_partitioner = std::make_unique<CPartitioner>(job.sourceRate, job.specs);
            if (job.source.packed) {
                RETURN_IF_FAILED(job.source.packed->Open(formatting->m_reader));
                formatting->m_streams =
                    job.sourceRate == job.specs.uAudioFrequency && formatter.ProducedKind() == EFilterData::Partitions;
                formatting->m_packedCount = job.source.packed->Count();
                formatting->m_unpacked.resize(formatting->m_streams ? formatting->PieceLength()
                                                                    : formatting->m_packedCount);
            }
            formatting->Begin();
            created = std::move(formatting);
            return Result::Ok;
        });
    }

    EState State() const { return m_state; }
    const FormattedFilter& Filter() const { return *m_filter; }
    Result Failure() const { return m_failure; }

    /// Takes the work that is due after `frames` more of audio.
    void Advance(std::size_t frames)
    {
        m_frames += frames;
        // The call that read the change has made room for it, which is work enough for one call: the steps share
        // the rest of the audio.
        if (m_firstFrames == 0) {
            m_firstFrames = m_frames;
            return;
        }
        const std::size_t budget =
            std::max<std::size_t>(1, static_cast<std::size_t>(kPreparationSec * m_filter->job.specs.uAudioFrequency));
        const std::size_t left = budget - m_firstFrames;
        const std::size_t due = m_frames >= budget ? m_work : (m_work * (m_frames - m_firstFrames) + left - 1) / left;
        if (due > m_done)
            m_done += DoWork(due - m_done);
    }

    void Finish() { m_done += DoWork(SIZE_MAX); }

    std::unique_ptr<FormattedFilter> TakeFilter() { return std::move(m_filter); }

    /// The unit's memory for the response, and what that is to inherit from.
    std::unique_ptr<UnitMemory> memory;
    const UnitMemory* memoryOf = nullptr;

private:
    CFormatting(std::unique_ptr<FormattedFilter> filter, const AFilterFormatter& formatter)
        : m_filter(std::move(filter)), m_formatter(formatter), m_steps(formatter.CountSteps(*m_filter))
    {}

    void Begin()
    {
        const std::size_t pieces = (m_packedCount + PieceLength() - 1) / PieceLength();
        m_work = kPieceWork * pieces + kTransformWork * m_steps;
        if (pieces == 0)
            m_state = AfterUnpacking();
        else
            m_state = m_streams ? EState::Streaming : EState::Unpacking;
    }

    EState AfterUnpacking() const { return m_steps > 0 ? EState::Transforming : EState::Ready; }
    std::size_t PieceLength() const { return m_filter->job.specs.nBlockFrames; }

    std::span<const float> Taps() const
    {
        const auto& taps = m_filter->job.source.taps;
        return taps ? std::span<const float>(*taps) : std::span<const float>(m_unpacked);
    }

    /// Unpacks the next piece to `piece`; gives false on failure.
    bool Unpack(std::span<float> piece)
    {
        m_failure = m_reader->Read(piece);
        if (Failed(m_failure))
            m_state = EState::Failed;
        m_unpackedCount += piece.size();
        return !Failed(m_failure);
    }

    /// Gives the work done, which may pass `work` by part of a piece.
    std::size_t DoWork(std::size_t work)
    {
        CPartitioner& partitioner = *m_partitioner;
        std::size_t done = 0;
        while (done < work) {
            switch (m_state) {
            case EState::Streaming: {
                const std::span piece =
                    std::span(m_unpacked).first(std::min(PieceLength(), m_packedCount - m_unpackedCount));
                if (!Unpack(piece))
                    return done;
                partitioner.Transform(piece, 0,
                                      std::span(m_filter->spectra).subspan(m_step++ * m_filter->partitionLength));
                done += kPieceWork + kTransformWork;
                if (m_unpackedCount == m_packedCount)
                    m_state = m_step == m_steps ? EState::Ready : EState::Transforming;
                break;
            }
            case EState::Unpacking:
                if (!Unpack(std::span(m_unpacked)
                                .subspan(m_unpackedCount, std::min(PieceLength(), m_packedCount - m_unpackedCount))))
                    return done;
                done += kPieceWork;
                if (m_unpackedCount == m_packedCount)
                    m_state = AfterUnpacking();
                break;
            case EState::Transforming:
                m_formatter.FormatStep(*m_filter, Taps(), partitioner, m_step++);
                done += kTransformWork;
                if (m_step == m_steps)
                    m_state = EState::Ready;
                break;
            case EState::Ready:
            case EState::Failed:
                return done;
            }
        }
        return done;
    }

    std::unique_ptr<FormattedFilter> m_filter;
    const AFilterFormatter& m_formatter;
    std::unique_ptr<CPartitioner> m_partitioner;
    EState m_state = EState::Ready;
    Result m_failure = Result::Ok;

    std::unique_ptr<APackedTaps::AReader> m_reader; ///< kept to the end, since letting it go uses the heap
    std::size_t m_packedCount = 0;
    bool m_streams = false;
    Common::UnsetAlignedVector<float> m_unpacked; ///< all the taps, or only the piece in hand
    std::size_t m_unpackedCount = 0;
    std::size_t m_step = 0;
    std::size_t m_steps;

    std::size_t m_work = 0; ///< in halves of the transform of a partition
    std::size_t m_done = 0;
    std::size_t m_frames = 0;      ///< of audio since the change was read
    std::size_t m_firstFrames = 0; ///< of the call that read it
};

CUnitFilter::CUnitFilter(AXPEComponent& unit, const CUnitFilterDesc& descriptor)
    : AXPEComponent(kKind, unit, descriptor), m_descriptor(descriptor)
{}

CUnitFilter::~CUnitFilter()
{
    Engine().RemoveFormatting(*this);
}

Result CUnitFilter::Init()
{
    constexpr std::string_view kContext = "OrvaneXPE2::CUnitFilter::Init";
    RETURN_IF_FAILED(CreateChildren<CFilterDataSet>(kContext, *this, m_descriptor));
    // The engine keeps room for its steps, and for all that it may spend: the responses that play and that fade out,
    // and the one on its way and the one that the change in hand replaced, each with its unit's memory.
    return Engine().ReserveRoom(6, 1);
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

Result CUnitFilter::InitAllocStreaming(std::uint32_t id, EFilterUse use, bool inSteps, FilterLayout& layout)
{
    layout = {};
    m_takeover = ETakeover::None;
    const bool isOutOfUse = use == EFilterUse::Idle || use == EFilterUse::Leaving;
    const std::optional<std::size_t> chosen = Choose(id);
    if (!chosen) {
        // Nothing to make ready for a unit out of use: should it return, it will say so.
        if (isOutOfUse) {
            CancelFormatting();
            return Result::Ok;
        }
        return ReportError("OrvaneXPE2::CUnitFilter::InitAllocStreaming", Result::NotFound,
                           u"Could not find an appropriate filter for data set %u", id);
    }
    m_chosen.Set(Bit(*chosen));

    const CFilterDataSet& dataSet = DataSet(*chosen);
    const FormatJob job = dataSet.Job();
    if (m_current && m_current->job == job) {
        CancelFormatting();
        layout.blocks = m_current->blocks;
        return Result::Ok;
    }

    // What it kept from before the stream was set up at another format has nothing to play beside: while audio runs,
    // it returns as one that never had any.
    const AFilterFormatter& formatter = *dataSet.Descriptor().formatter;
    const bool isStale = m_current && m_current->job.specs != job.specs;
    const bool hasResponse = m_current || m_next;
    if (isOutOfUse && (!inSteps || !hasResponse || isStale || !m_hasPlayed)) {
        // A unit out of use makes ready only a response that replaces one it has or has on its way, once it has
        // played, and only while audio runs. It has none after a refused change that had replaced it: that may be
        // tried again in an audio call, which must not make one.
        CancelFormatting();
        return Result::Ok;
    }
    if (!inSteps)
        return PlanAtOnce(job, formatter, layout);
    return PlanInSteps(job, formatter, isStale ? EFilterUse::Entering : use, layout);
}

Result CUnitFilter::PlanAtOnce(const FormatJob& job, const AFilterFormatter& formatter, FilterLayout& layout)
{
    if (!m_next || m_next->Filter().job != job || m_next->State() == CFormatting::EState::Failed)
        RETURN_IF_FAILED(StartFormatting(job, formatter));
    Engine().RemoveFormatting(*this);
    m_next->Finish();
    if (m_next->State() == CFormatting::EState::Failed)
        return m_next->Failure(); // reported when it failed
    m_takeover = ETakeover::AtOnce;
    layout.blocks = m_next->Filter().blocks;
    return Result::Ok;
}

Result CUnitFilter::PlanInSteps(const FormatJob& job, const AFilterFormatter& formatter, EFilterUse use,
                                FilterLayout& layout)
{
    if (use == EFilterUse::Running && !m_current)
        use = EFilterUse::Entering;

    // One that failed is not tried again before its data changes: the previous one plays on.
    if (!m_next || m_next->Filter().job != job) {
        // A unit that does not play returns with the new response or waits for it, so it has no use for the old one
        // beside it: given back first, the two never take up memory together.
        if (use == EFilterUse::Idle)
            m_current.reset();
        RETURN_IF_FAILED(StartFormatting(job, formatter));
        Engine().AddFormatting(*this);
    }
    const CFormatting::EState state = m_next->State();
    if (state == CFormatting::EState::Ready) {
        m_takeover = ETakeover::Ready;
        m_isHeard = use == EFilterUse::Running;
        layout.blocks = m_next->Filter().blocks;
        return Result::Ok;
    }

    switch (use) {
    case EFilterUse::Running:
        layout.blocks = m_current->blocks;
        if (state != CFormatting::EState::Failed)
            layout.nextBlocks = m_next->Filter().blocks;
        return Result::Ok;
    case EFilterUse::Entering:
        if (state == CFormatting::EState::Failed) {
            // It returns with what it played last, as one in use plays on; without that, the change cannot be had.
            if (!m_current || m_current->job.specs != job.specs)
                return m_next->Failure();
            layout.blocks = m_current->blocks;
            return Result::Ok;
        }
        layout.blocks = m_next->Filter().blocks;
        layout.waits = true;
        return Result::Ok;
    case EFilterUse::Idle:
    case EFilterUse::Leaving:
        return Result::Ok;
    }
    return Result::Ok;
}

Result CUnitFilter::StartFormatting(const FormatJob& job, const AFilterFormatter& formatter)
{
    std::unique_ptr<CFormatting> next;
    RETURN_IF_FAILED(CFormatting::Create(job, formatter, next));
    CancelFormatting();
    m_next = std::move(next);
    m_startedNext = true;
    return Result::Ok;
}

void CUnitFilter::CancelFormatting()
{
    if (!m_next)
        return;
    // Kept until the change settles: if it is refused, what was on its way goes on. What the change set going
    // itself is of data that a refusal reverts.
    Engine().RemoveFormatting(*this);
    if (m_replacedNext || m_startedNext)
        m_next.reset();
    else
        m_replacedNext = std::move(m_next);
}

EFormatting CUnitFilter::FormatSome(std::size_t frames)
{
    const CFormatting::EState before = m_next->State();
    m_next->Advance(frames);
    switch (m_next->State()) {
    case CFormatting::EState::Ready:
        return before == CFormatting::EState::Ready && !std::exchange(m_announces, false) ? EFormatting::Waiting
                                                                                          : EFormatting::Ready;
    case CFormatting::EState::Failed:
        return EFormatting::Failed;
    default:
        return EFormatting::Busy;
    }
}

void CUnitFilter::FormatRest()
{
    m_next->Finish();
}

Result CUnitFilter::PrepareMemory(const ASignalBlockProcessor& processor, const SBPLayout& layout, UnitMemory* previous)
{
    if (!m_next || m_next->State() == CFormatting::EState::Failed)
        return Result::Ok;
    if (m_next->memory && m_next->memory->layout == layout && m_next->memoryOf == previous)
        return Result::Ok;
    Engine().Spend(std::move(m_next->memory), 0);
    return CMemBuffer<UnitMemory>::Allocate([&] {
        m_next->memory = std::make_unique<UnitMemory>(processor, layout, previous);
        m_next->memoryOf = previous;
    });
}

bool CUnitFilter::HasMemoryFor(const SBPLayout& layout, const UnitMemory* previous) const
{
    return m_next && m_next->memory && m_next->memory->layout == layout && m_next->memoryOf == previous;
}

std::unique_ptr<UnitMemory> CUnitFilter::TakeMemory()
{
    return std::move(m_next->memory);
}

void CUnitFilter::KeepMemoryFor(const UnitMemory* previous)
{
    if (m_next && m_next->memoryOf != previous)
        Engine().Spend(std::move(m_next->memory), 0);
}

void CUnitFilter::ReleaseOutgoing()
{
    Engine().Spend(std::move(m_outgoing), Engine().Clock().blocks + 1);
}

void CUnitFilter::Settle(EOutcome outcome)
{
    if (outcome == EOutcome::Applied && m_takeover == ETakeover::AtOnce) {
        // Given back in a call that reads settings, as a restart made ready may take over in an audio call.
        Engine().Spend(std::move(m_outgoing), 0);
        Engine().Spend(std::exchange(m_current, m_next->TakeFilter()), 0);
        Engine().Spend(std::move(m_next), 0);
    } else if (outcome == EOutcome::Applied && m_takeover == ETakeover::Ready) {
        // Nothing is freed here, in what may be an audio call; the next block may still fade from what played.
        Engine().RemoveFormatting(*this);
        const std::uint64_t blocks = Engine().Clock().blocks;
        Engine().Spend(std::move(m_outgoing), blocks + 1);
        m_outgoing = std::exchange(m_current, m_next->TakeFilter());
        // Only one that is heard, at the same format, can be faded from.
        if (m_outgoing && (!m_isHeard || m_outgoing->job.specs != m_current->job.specs))
            Engine().Spend(std::move(m_outgoing), blocks);
        Engine().Spend(std::move(m_next), blocks);
    } else if (outcome == EOutcome::Refused && (m_replacedNext || m_startedNext)) {
        // What the refused change set going is of data that it no longer has.
        Engine().Spend(std::exchange(m_next, std::move(m_replacedNext)), 0);
        Engine().RemoveFormatting(*this);
    }
    if (outcome == EOutcome::Applied)
        Engine().Spend(std::move(m_replacedNext), 0);
    // What was on its way, or was made ready for a change that was refused, takes over once the engine next tries.
    if (outcome == EOutcome::Refused && m_next && m_next->State() != CFormatting::EState::Failed) {
        m_announces = m_next->State() == CFormatting::EState::Ready;
        Engine().AddFormatting(*this, false);
    }
    m_takeover = ETakeover::None;
    m_startedNext = false;
    m_chosen.Settle(outcome);
    AXPEComponent::Settle(outcome);
}

} // namespace OrvaneXPE2
