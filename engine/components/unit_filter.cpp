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

/// The formatting of a response on its way: the taps that are still to be unpacked, a block's worth at a time, then
/// the steps that are still to be taken. Taps at the stream's rate are transformed as they are unpacked, a partition
/// from each piece, so that they need no room of their own. Its work is shared out evenly over a stretch of audio,
/// whatever the periods.
class CUnitFilter::CFormatting {
public:
    /// Where it stands. Work moves it on in this order, and only `DoWork` moves it.
    enum class EState { Streaming, Unpacking, Transforming, Ready, Failed };

    /// Inflating a block's worth of taps costs about one and a half transforms of a partition.
    static constexpr std::size_t kPieceWork = 3;
    static constexpr std::size_t kTransformWork = 2;

    /// Takes all the memory that formatting `filter`, which is prepared and sized, will need. It allocates, and may
    /// throw `std::bad_alloc`.
    static Result Create(FormattedFilter& filter, const AFilterFormatter& formatter,
                         std::unique_ptr<CFormatting>& created)
    {
        const FormatJob& job = filter.job;
        auto formatting = std::unique_ptr<CFormatting>(new CFormatting(filter, formatter));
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
    }

    EState State() const { return m_state; }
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
            std::max<std::size_t>(1, static_cast<std::size_t>(kPreparationSec * m_filter.job.specs.uAudioFrequency));
        const std::size_t left = budget - m_firstFrames;
        const std::size_t due = m_frames >= budget ? m_work : (m_work * (m_frames - m_firstFrames) + left - 1) / left;
        if (due > m_done)
            m_done += DoWork(due - m_done);
    }

    void Finish() { m_done += DoWork(SIZE_MAX); }

private:
    CFormatting(FormattedFilter& filter, const AFilterFormatter& formatter)
        : m_filter(filter), m_formatter(formatter), m_steps(formatter.CountSteps(filter))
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
    std::size_t PieceLength() const { return m_filter.job.specs.nBlockFrames; }

    std::span<const float> Taps() const
    {
        const auto& taps = m_filter.job.source.taps;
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
                                      std::span(m_filter.spectra).subspan(m_step++ * m_filter.partitionLength));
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
                m_formatter.FormatStep(m_filter, Taps(), partitioner, m_step++);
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

    FormattedFilter& m_filter;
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

/// One response through its life. A change sets it going in place of what was on its way, and it is formatted beside
/// what plays, with the unit's memory laid out for it; it takes over as a change lands, plays, and fades out once
/// another has taken over; then it goes to the engine's spent memory, as does all that it holds along the way. Only
/// `CUnitFilter::Move` hands it from one holder to the next, or lets it go.
class CUnitFilter::CResponse {
public:
    using EState = CFormatting::EState;

    /// How it stands to the change in hand.
    enum class EChange : std::uint8_t {
        None,
        Started,   ///< set going by it, in place of `predecessor`, which it withdrew
        Withdrawn, ///< on its way before it, and of no use to it unless it is refused
    };

    /// How it takes over if the change in hand is applied.
    enum class ETakeover : std::uint8_t {
        None,
        AtOnce,     ///< in a call that may take its time, from nothing that is still heard
        InPlace,    ///< between two blocks, with nothing heard to fade from
        CrossFaded, ///< between two blocks, from what plays, which fades out meanwhile
    };

    /// Takes all the memory that its formatting will need, but touches none of the spectra.
    static Result Create(const FormatJob& job, const AFilterFormatter& formatter, std::unique_ptr<CResponse>& created)
    {
        return CMemBuffer<CResponse>::Allocate([&] {
            auto response = std::unique_ptr<CResponse>(new CResponse(job));
            RETURN_IF_FAILED(formatter.Prepare(*response->m_filter));
            response->m_filter->spectra.resize(response->m_filter->Length());
            RETURN_IF_FAILED(CFormatting::Create(*response->m_filter, formatter, response->m_formatting));
            created = std::move(response);
            return Result::Ok;
        });
    }

    const FormattedFilter& Filter() const { return *m_filter; }

    /// Only while it is on its way.
    CFormatting& Formatting() const { return *m_formatting; }
    EState State() const { return m_formatting->State(); }

    /// Whether its unit's memory was laid out for `layout`, to inherit from `previous`.
    bool HasMemoryFor(const SBPLayout& layout, const UnitMemory* previous) const
    {
        return memory && memory->layout == layout && memoryOf == previous;
    }

    /// Takes over from `played`, which goes on as its predecessor while it fades out, or else goes after `block` has
    /// run, with what it held: its own predecessor once the block after.
    void TakeOver(std::unique_ptr<CResponse> played, ETakeover how, COrvaneXPE& engine, std::uint64_t block)
    {
        engine.Spend(std::move(m_formatting), block);
        engine.Spend(std::move(memory), block);
        if (!played)
            return;
        engine.Spend(std::move(played->predecessor), how == ETakeover::AtOnce ? block : block + 1);
        // Only one that is heard, at the same format, can be faded from.
        if (how == ETakeover::CrossFaded && played->m_filter->job.specs == m_filter->job.specs)
            predecessor = std::move(played);
        else
            engine.Spend(std::move(played), block);
    }

    /// The unit's memory for the response, and what that is to inherit from.
    std::unique_ptr<UnitMemory> memory;
    const UnitMemory* memoryOf = nullptr;
    /// The response that it replaced: while it is on its way, what was on its way before, for a refusal; once it
    /// plays, what played before, while that fades out.
    std::unique_ptr<CResponse> predecessor;
    EChange change = EChange::None;
    ETakeover takeover = ETakeover::None;
    bool announces = false; ///< ready, and to take over the next time that steps are taken

private:
    explicit CResponse(const FormatJob& job) : m_filter(std::make_unique<FormattedFilter>(FormattedFilter{job})) {}

    std::unique_ptr<FormattedFilter> m_filter;
    std::unique_ptr<CFormatting> m_formatting; ///< until it takes over: letting it go uses the heap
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

const FormattedFilter* CUnitFilter::Streaming() const
{
    return m_playing ? &m_playing->Filter() : nullptr;
}

const FormattedFilter* CUnitFilter::Outgoing() const
{
    return m_playing && m_playing->predecessor ? &m_playing->predecessor->Filter() : nullptr;
}

CUnitFilter::CResponse* CUnitFilter::OnItsWay() const
{
    return m_next && m_next->change != CResponse::EChange::Withdrawn ? m_next.get() : nullptr;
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
    if (m_next)
        m_next->takeover = CResponse::ETakeover::None;
    const bool isOutOfUse = use == EFilterUse::Idle || use == EFilterUse::Leaving;
    const std::optional<std::size_t> chosen = Choose(id);
    if (!chosen) {
        // Nothing to make ready for a unit out of use: should it return, it will say so.
        if (isOutOfUse) {
            Move(EMove::Withdraw);
            return Result::Ok;
        }
        return ReportError("OrvaneXPE2::CUnitFilter::InitAllocStreaming", Result::NotFound,
                           u"Could not find an appropriate filter for data set %u", id);
    }
    m_chosen.Set(Bit(*chosen));

    const CFilterDataSet& dataSet = DataSet(*chosen);
    const FormatJob job = dataSet.Job();
    if (m_playing && m_playing->Filter().job == job) {
        Move(EMove::Withdraw);
        layout.blocks = m_playing->Filter().blocks;
        return Result::Ok;
    }

    // What it kept from before the stream was set up at another format has nothing to play beside: while audio runs,
    // it returns as one that never had any.
    const AFilterFormatter& formatter = *dataSet.Descriptor().formatter;
    const bool isStale = m_playing && m_playing->Filter().job.specs != job.specs;
    const bool hasResponse = m_playing || OnItsWay();
    if (isOutOfUse && (!inSteps || !hasResponse || isStale || !m_hasPlayed)) {
        // A unit out of use makes ready only a response that replaces one it has or has on its way, once it has
        // played, and only while audio runs. It has none after a refused change that had replaced it: that may be
        // tried again in an audio call, which must not make one.
        Move(EMove::Withdraw);
        return Result::Ok;
    }
    if (!inSteps)
        return PlanAtOnce(job, formatter, layout);
    return PlanInSteps(job, formatter, isStale ? EFilterUse::Entering : use, layout);
}

Result CUnitFilter::PlanAtOnce(const FormatJob& job, const AFilterFormatter& formatter, FilterLayout& layout)
{
    const CResponse* next = OnItsWay();
    if (!next || next->Filter().job != job || next->State() == CResponse::EState::Failed)
        RETURN_IF_FAILED(StartFormatting(job, formatter));
    Engine().RemoveFormatting(*this);
    m_next->Formatting().Finish();
    if (m_next->State() == CResponse::EState::Failed)
        return m_next->Formatting().Failure(); // reported when it failed
    m_next->takeover = CResponse::ETakeover::AtOnce;
    layout.blocks = m_next->Filter().blocks;
    return Result::Ok;
}

Result CUnitFilter::PlanInSteps(const FormatJob& job, const AFilterFormatter& formatter, EFilterUse use,
                                FilterLayout& layout)
{
    if (use == EFilterUse::Running && !m_playing)
        use = EFilterUse::Entering;

    // One that failed is not tried again before its data changes: the previous one plays on.
    if (const CResponse* next = OnItsWay(); !next || next->Filter().job != job) {
        // A unit that does not play returns with the new response or waits for it, so it has no use for the old one
        // beside it: given back first, the two never take up memory together.
        if (use == EFilterUse::Idle)
            Move(EMove::Forget);
        RETURN_IF_FAILED(StartFormatting(job, formatter));
        Engine().AddFormatting(*this);
    }
    const CResponse::EState state = m_next->State();
    if (state == CResponse::EState::Ready) {
        m_next->takeover =
            use == EFilterUse::Running ? CResponse::ETakeover::CrossFaded : CResponse::ETakeover::InPlace;
        layout.blocks = m_next->Filter().blocks;
        return Result::Ok;
    }

    switch (use) {
    case EFilterUse::Running:
        layout.blocks = m_playing->Filter().blocks;
        if (state != CResponse::EState::Failed)
            layout.nextBlocks = m_next->Filter().blocks;
        return Result::Ok;
    case EFilterUse::Entering:
        if (state == CResponse::EState::Failed) {
            // It returns with what it played last, as one in use plays on; without that, the change cannot be had.
            if (!m_playing || m_playing->Filter().job.specs != job.specs)
                return m_next->Formatting().Failure();
            layout.blocks = m_playing->Filter().blocks;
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
    std::unique_ptr<CResponse> next;
    RETURN_IF_FAILED(CResponse::Create(job, formatter, next));
    Move(EMove::Start, std::move(next));
    return Result::Ok;
}

void CUnitFilter::Move(EMove move, std::unique_ptr<CResponse> started)
{
    using enum CResponse::EChange;
    COrvaneXPE& engine = Engine();
    switch (move) {
    case EMove::Start:
        Move(EMove::Withdraw);
        started->predecessor = std::move(m_next);
        started->change = Started;
        m_next = std::move(started);
        return;
    case EMove::Withdraw:
        if (!OnItsWay())
            return;
        // Kept until the change settles: if it is refused, what was on its way goes on. What the change set going
        // itself is of data that a refusal reverts.
        engine.RemoveFormatting(*this);
        if (m_next->change == Started)
            m_next = std::move(m_next->predecessor);
        else
            m_next->change = Withdrawn;
        return;
    case EMove::Apply: {
        if (!m_next)
            return;
        if (m_next->change == Withdrawn) {
            engine.Spend(std::move(m_next), 0);
            return;
        }
        engine.Spend(std::move(m_next->predecessor), 0);
        m_next->change = None;
        const CResponse::ETakeover how = std::exchange(m_next->takeover, CResponse::ETakeover::None);
        if (how == CResponse::ETakeover::None)
            return;
        // A takeover at once is given back in a call that reads settings, as a restart made ready may take over in
        // an audio call. Nothing is freed here, in what may be an audio call; the next block may still fade from
        // what played.
        engine.RemoveFormatting(*this);
        const std::uint64_t block = how == CResponse::ETakeover::AtOnce ? 0 : engine.Clock().blocks;
        std::unique_ptr<CResponse> played = std::exchange(m_playing, std::move(m_next));
        m_playing->TakeOver(std::move(played), how, engine, block);
        return;
    }
    case EMove::Refuse:
        if (!m_next)
            return;
        m_next->takeover = CResponse::ETakeover::None;
        if (m_next->change != None) {
            // What the refused change set going is of data that it no longer has.
            engine.RemoveFormatting(*this);
            if (m_next->change == Started)
                engine.Spend(std::exchange(m_next, std::move(m_next->predecessor)), 0);
            if (m_next)
                m_next->change = None;
        }
        // What was on its way, or was made ready for a change that was refused, takes over once the engine next tries.
        if (m_next && m_next->State() != CResponse::EState::Failed) {
            m_next->announces = m_next->State() == CResponse::EState::Ready;
            engine.AddFormatting(*this, false);
        }
        return;
    case EMove::Release:
        if (m_playing)
            engine.Spend(std::move(m_playing->predecessor), engine.Clock().blocks + 1);
        return;
    case EMove::Forget:
        // In a call that reads settings, before the response that replaces it takes its memory.
        m_playing.reset();
        return;
    }
}

void CUnitFilter::ReleaseOutgoing()
{
    Move(EMove::Release);
}

EFormatting CUnitFilter::FormatSome(std::size_t frames)
{
    CFormatting& formatting = m_next->Formatting();
    const CFormatting::EState before = formatting.State();
    formatting.Advance(frames);
    switch (formatting.State()) {
    case CFormatting::EState::Ready:
        return before == CFormatting::EState::Ready && !std::exchange(m_next->announces, false) ? EFormatting::Waiting
                                                                                                : EFormatting::Ready;
    case CFormatting::EState::Failed:
        return EFormatting::Failed;
    default:
        return EFormatting::Busy;
    }
}

void CUnitFilter::FormatRest()
{
    m_next->Formatting().Finish();
}

Result CUnitFilter::PrepareMemory(const ASignalBlockProcessor& processor, const SBPLayout& layout, UnitMemory* previous)
{
    CResponse* next = OnItsWay();
    if (!next || next->State() == CResponse::EState::Failed || next->HasMemoryFor(layout, previous))
        return Result::Ok;
    Engine().Spend(std::move(next->memory), 0);
    return CMemBuffer<UnitMemory>::Allocate([&] {
        next->memory = std::make_unique<UnitMemory>(processor, layout, previous);
        next->memoryOf = previous;
    });
}

bool CUnitFilter::HasMemoryFor(const SBPLayout& layout, const UnitMemory* previous) const
{
    const CResponse* next = OnItsWay();
    return next && next->HasMemoryFor(layout, previous);
}

std::unique_ptr<UnitMemory> CUnitFilter::TakeMemory()
{
    return std::move(OnItsWay()->memory);
}

void CUnitFilter::KeepMemoryFor(const UnitMemory* previous)
{
    if (CResponse* next = OnItsWay(); next && next->memoryOf != previous)
        Engine().Spend(std::move(next->memory), 0);
}

void CUnitFilter::Settle(EOutcome outcome)
{
    Move(outcome == EOutcome::Applied ? EMove::Apply : EMove::Refuse);
    m_chosen.Settle(outcome);
    AXPEComponent::Settle(outcome);
}

} // namespace OrvaneXPE2
