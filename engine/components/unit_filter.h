// A unit's filter and its data sets: the responses that it can run with, and the one formatted for the stream.
#pragma once

#include "engine/components/component.h"
#include "engine/components/unit_memory.h"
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
    Result HoldValues(bool resumes) override;

    const CFilterDataSetDesc& m_descriptor;
    CRevertibleT<FilterSource> m_source;
    std::unique_ptr<FilterSource> m_replaced; ///< taken for the change in hand, to keep what it replaces
    Common::AlignedVector<float> m_spareTaps;
};

/// What a change of a running stream needs is made ready over this much audio, the call that read it included, and
/// takes effect in the call after: with the engine's block of lag it is heard within 100 ms.
inline constexpr double kPreparationSec = 0.09;

/// How a unit stands to its filter when the engine lays out its graph.
enum class EFilterUse {
    Idle,     ///< out of use: a response chosen meanwhile is made ready in place of what it had, so that the unit can
              ///< return with it
    Leaving,  ///< out of use once the change lands: a response chosen meanwhile is made ready beside what plays
    Entering, ///< returns to use: if its response is on its way, the unit waits for it
    Running,  ///< plays: what plays goes on until its successor is ready
};

/// What a unit is laid out for, as its filter tells it.
struct FilterLayout {
    std::size_t blocks = 1;     ///< the partitions of what will play
    std::size_t nextBlocks = 0; ///< those of the response on its way behind what plays, if any
    bool waits = false;         ///< the unit cannot return before its response is ready
};

/// How the formatting of a response on its way stands after a call's steps.
enum class EFormatting {
    Busy,
    Ready,   ///< in this call
    Failed,  ///< in this call
    Waiting, ///< ready since an earlier call, for a takeover that has not come about
};

/// A unit's response, formatted for the stream. A new one is formatted beside the one that plays, a share of the work
/// for each stretch of audio, and takes over once it is ready; until then the previous one plays on, whole. Only a
/// filter that changes while the engine has not run, or at another format than what plays, is formatted at once.
///
/// Memory is taken when a change is read, and what a takeover replaces is given back in a later call that reads
/// settings: the steps and the takeover touch no heap.
///
/// It holds the response that plays and at most the one on its way. Each owns what goes with it: its formatting, the
/// unit's memory laid out for it, how it takes over, and the response that it replaced, which fades out behind it once
/// it plays, or comes back should the change that set it going be refused.
class CUnitFilter final : public AXPEComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::Filter;

    CUnitFilter(AXPEComponent& unit, const CUnitFilterDesc& descriptor);
    ~CUnitFilter() override;
    Result Init();

    std::uint64_t GetActiveChildren() const override { return *m_chosen; }

    /// Chooses the data set for `id` and the engine's rate, and sets its formatting going unless that has been done
    /// or is under way: `inSteps` while audio runs at the format that plays, else at once.
    Result InitAllocStreaming(std::uint32_t id, EFilterUse use, bool inSteps, FilterLayout& layout);

    const FormattedFilter* Streaming() const;
    /// For each block that the unit runs. Only a unit that has played has responses made ready while it is out of
    /// use: one that never played has no sound that its return must match.
    void NotePlayed() { m_hasPlayed = true; }

    /// The response that played before a takeover while audio ran, for the blocks in which the unit cross-fades the
    /// two; null once the unit has released it.
    const FormattedFilter* Outgoing() const;
    /// Gives it to the engine, which frees it in a call that reads settings once the block in hand has run.
    void ReleaseOutgoing();

    /// Takes the steps that are due after `frames` more of audio. Once it is no longer busy it needs no more.
    EFormatting FormatSome(std::size_t frames);

    /// Takes every step that is left, for a call that may take its time.
    void FormatRest();

    // The unit's memory for the response on its way, where that needs other memory than what plays: it goes with the
    // response, is made when the change is read, and is handed to the unit at the takeover, which so allocates nothing.

    /// Lays it out for `layout`, to inherit from `previous`, unless that is done. It allocates.
    Result PrepareMemory(const ASignalBlockProcessor& processor, const SBPLayout& layout, UnitMemory* previous);
    /// Whether it was laid out for `layout`, to inherit from `previous`.
    bool HasMemoryFor(const SBPLayout& layout, const UnitMemory* previous) const;
    /// For the takeover.
    std::unique_ptr<UnitMemory> TakeMemory();
    /// Gives back the memory unless it is to inherit from `previous`, which the unit now has.
    void KeepMemoryFor(const UnitMemory* previous);

private:
    class CFormatting;
    class CResponse;

    /// The steps of a response's life from one holder to the next, all taken by `Move`.
    enum class EMove {
        Start,    ///< the change in hand sets a new response on its way, in place of what was
        Withdraw, ///< the change in hand has no use for what is on its way
        Apply,    ///< the change in hand lands: the response on its way takes over as planned
        Refuse,   ///< the change in hand is refused: what it set going goes, what it withdrew is on its way again
        Release,  ///< what played before the last takeover has faded out
        Forget,   ///< a unit out of use has no more use for what it played, which is freed at once
    };

    const CFilterDataSet& DataSet(std::size_t index) const
    {
        return static_cast<const CFilterDataSet&>(*m_children[index]);
    }

    std::optional<std::size_t> Choose(std::uint32_t id) const;
    /// What is on its way to take over, unless the change in hand has withdrawn it.
    CResponse* OnItsWay() const;
    Result PlanAtOnce(const FormatJob& job, const AFilterFormatter& formatter, FilterLayout& layout);
    Result PlanInSteps(const FormatJob& job, const AFilterFormatter& formatter, EFilterUse use, FilterLayout& layout);
    Result StartFormatting(const FormatJob& job, const AFilterFormatter& formatter);
    void Move(EMove move, std::unique_ptr<CResponse> started = nullptr);
    void Settle(EOutcome outcome) override;

    const CUnitFilterDesc& m_descriptor;
    CRevertibleT<std::uint64_t> m_chosen; ///< as a mask of children
    /// What plays, or played last: kept out of use, for a quick return, until another is chosen.
    std::unique_ptr<CResponse> m_playing;
    std::unique_ptr<CResponse> m_next; ///< on its way, or withdrawn by the change in hand
    bool m_hasPlayed = false;
};

} // namespace OrvaneXPE2
