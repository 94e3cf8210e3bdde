// One engine instance: a graph bound to a stream's layout, and the entry that runs audio through it.
//
// It belongs to one client, which configures it between processing calls. Every change is all-or-nothing: one that is
// refused, for whatever reason, leaves the audio exactly as it would have been.
#pragma once

#include "engine/components/block_fifo.h"
#include "engine/components/stage.h"
#include "engine/components/takeovers.h"
#include "engine/registry.h"
#include "foundation/log.h"

#include <atomic>

namespace OrvaneXPE2 {

class COrvaneXPE final : public AXPEChainComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::Engine;

    /// Marks the instance as being inside a call. Nothing waits on it.
    class CBusyGuard {
    public:
        explicit CBusyGuard(COrvaneXPE& engine) : m_count(engine.m_busyCount) { ++m_count; }
        ~CBusyGuard() { --m_count; }
        CBusyGuard(const CBusyGuard&) = delete;
        CBusyGuard& operator=(const CBusyGuard&) = delete;

    private:
        std::atomic<std::int32_t>& m_count;
    };

    /// An unbound instance, mono at 48000 Hz in blocks of 512 frames. Clients use `CreateXPEObject`.
    static Result Create(std::unique_ptr<COrvaneXPE>& engine);
    ~COrvaneXPE() override;

    /// Builds the registered graph, with every stage disabled; `kNoDescriptor` unbinds. Processors hand `host` to
    /// their callbacks.
    Result SetDescriptor(DescriptorHandle handle, void* host);

    Result ChangeChannelMasks(ChannelMask inputs, ChannelMask outputs);
    Result ChangeBlockSize(std::uint32_t frames);
    Result ChangeFrequency(std::uint32_t rate);

    /// Enables exactly the named stages. Unknown names are skipped; `found` counts the stages.
    Result SelectStages(std::span<const std::u16string_view> names, std::size_t* found = nullptr);

    std::uint64_t GetEnabledChildren() const override { return m_layout->enabledStages; }
    Result SetEnabledChildren(std::uint64_t mask) override;

    /// Runs `changes`, a callable that gives a `Result`, and applies the layout once, after the last of them. Each
    /// change is still routed, and refused, on its own. Use it to switch several sections: a unit that only the
    /// steps in between leave unused keeps its audio. If the end result cannot be applied, all of it is undone.
    template <class Changes>
    Result Reconfigure(Changes&& changes)
    {
        const CBusyGuard busy(*this);
        if (!m_reconfiguring)
            EndFades();
        const bool nested = std::exchange(m_reconfiguring, true);
        const Result result = CatchOutOfMemory("OrvaneXPE2::COrvaneXPE::Reconfigure", changes);
        const Result applied = nested ? Result::Ok : EndReconfiguration();
        return Failed(result) ? result : applied;
    }

    /// Runs interleaved frames through the graph, which delays them by one block. A null input is silence, and so
    /// is any sample that is not finite. It makes no heap call and takes no lock.
    void Process(const float* input, std::size_t frames, float* output);

    /// Lets the units and stages that were switched off and have faded out since stop, which a change does first. Call
    /// it where settings are read: it may allocate.
    void EndFades();

    /// Takes the steps that are due after `frames` more of audio for the filters that are formatted beside those that
    /// play, and lets those that are ready take over, or return to use. Call it before each processing call; like
    /// that call it makes no heap call and takes no lock.
    void FormatFilters(std::size_t frames);

    /// Formats whatever is on its way at once, and lets it take over: for a call that may take its time.
    void FormatAtOnce();

    /// For a call that has read settings, and may use the heap, before its steps: gives back what changes have
    /// replaced, lets a refused takeover be tried again, and a change go on whose returning unit's response failed.
    /// It writes what the audio calls since the last one had to log, which they held back.
    void AfterSettingsRead();

    bool IsFormatting() const { return m_takeovers.IsFormatting(); }

    /// Whether a unit that goes out of use keeps its memory, so that its return needs no fresh pages, or gives it back:
    /// a stream that is likely to need it again keeps it; the many plain streams, which must stay small, do not.
    void KeepMemoryOutOfUse(bool keeps) { m_keepsMemoryOutOfUse = keeps; }
    bool KeepsMemoryOutOfUse() const { return m_keepsMemoryOutOfUse; }

    /// Whether a change waits for a response that is on its way, while what played before goes on.
    bool IsWaiting() const { return m_held; }

    /// Whether audio has run since the engine was made or last flushed. Until it has, nothing plays that a change
    /// would have to spare.
    bool HasRun() const { return m_hasRun; }

    // For the components.

    /// Keeps room for a component's steps, and for what it may spend: `spent` is the most memory that it holds at once
    /// of what goes to `Spend`. It allocates.
    Result ReserveRoom(std::size_t spent, std::size_t formatting);

    /// Filters that are formatted a few steps in each call.
    void AddFormatting(CUnitFilter& filter, bool isNewChange = true) { m_takeovers.Add(filter, isNewChange); }
    void RemoveFormatting(CUnitFilter& filter) { m_takeovers.Remove(filter); }

    /// Whether the change last applied is not heard yet: the units that it brings in settle unheard on their input,
    /// and those that it leaves play on, until all of them cross-fade in one block.
    bool HoldsChange() const { return m_heldBlocks > 0; }
    /// For a unit that the change in hand brings in: it rings for `frames` after it starts from rest.
    void HoldChangeFor(std::size_t frames) { m_holdFrames = std::max(m_holdFrames, frames); }
    /// For one that settles unheard, or comes in, and has taken new settings in this block while the change is held
    /// back: they ring for `frames` from its start.
    void KeepHoldingFor(std::size_t frames);

    /// Keeps what a change replaced until `blocks` blocks have run and settings are read.
    template <class T>
    void Spend(std::unique_ptr<T> memory, std::uint64_t blocks)
    {
        m_spent.Keep(std::move(memory), blocks);
    }

    /// Runs each unit's stopwatch too, not only the engine's. Off at first: reading the counter that often can cost a
    /// light chain a tenth of its time.
    void TimeUnits(bool timesUnits) { m_timesUnits = timesUnits; }

    void Reset() override;

    /// Starts again from silence, as a fresh engine with the same settings and filters would: no output that follows
    /// depends on any input before. Each unit in use takes its state afresh, as one that returns to use does, which
    /// allocates: it is a call for set-up, not for the audio thread. Without the memory for that, the units forget in
    /// place what they can.
    void Flush() override;

    const EngineLayout& Layout() const { return *m_layout; }
    const StreamClock& Clock() const { return m_clock; }
    const Common::CBenchmark& Stopwatch() const { return m_stopwatch; }
    void* Host() const { return m_host; }
    bool IsBusy() const { return m_busyCount != 0; }

private:
    friend class AXPEComponent;
    friend class CSectionUnit;
    friend class CXPEStage;

    COrvaneXPE();

    /// Which of the units that are switched off routing keeps.
    enum class ELeavers : std::uint8_t {
        None,    ///< none: nothing has played that a switch could cut
        Running, ///< all that run, so that any that a change switches off plays on and fades out
        Fading,  ///< those that have not faded out yet
    };

    CXPEStage& Stage(std::size_t index) const { return static_cast<CXPEStage&>(*m_children[index]); }
    CSetBits ChainedStages() const { return CSetBits(m_chainedStages); }
    CSetBits RunningStages() const { return CSetBits(m_runningStages); }
    ELeavers Leavers() const { return m_hasRun ? m_leavers : ELeavers::None; }

    Result HandleProperty(EProperty property, const PropertyValue& value) override;
    Result EndReconfiguration();
    /// Room, beyond what is spent already, for all that the components may spend. It allocates.
    Result KeepSpentRoom();

    Result TraceRouting();
    Result TraceChain();
    Result TraceChan(std::size_t channel, ESignalType type, bool& routed) override;

    /// After a failure the caller must call `Abandon`.
    /// Without `allocates`, it uses only memory that is made already.
    Result ApplyLayout(bool restarts = false, bool allocates = true);
    Result PrepareLayout(SharedNeeds& needs, LayoutPass pass);
    void TakeOver(bool allocates);
    void Abandon();
    /// Undoes a change that was refused in a call that may use the heap: back to a change that waited before it, if
    /// one did, or else to what plays.
    void Refuse(bool resumes);
    void Settle(EOutcome outcome) override;
    Result HoldValues(bool resumes) override;

    void ProcessBlock();
    void DumpProperties(CDumpWriter& writer) const override;

    std::shared_ptr<const COrvaneXPEDesc> m_descriptor;
    void* m_host = nullptr;
    std::atomic<std::int32_t> m_busyCount = 0;

    CRevertibleT<EngineLayout> m_layout;
    std::uint64_t m_chainedStages = 0; ///< as routed: those switched on, and those that play on
    ELeavers m_leavers = ELeavers::Running;
    bool m_reconfiguring = false;
    bool m_layoutPending = false; ///< routed, but not yet applied
    bool m_held = false;          ///< prepared, but waiting for responses on their way
    bool m_hasRun = false;        ///< since it was made or last flushed
    bool m_keepsMemoryOutOfUse = false;
    std::uint64_t m_runningStages = 0;
    std::size_t m_holdFrames = 0;  ///< asked for by the units of the change in hand as they are connected
    std::size_t m_heldBlocks = 0;  ///< before the change last applied is heard
    bool m_playedAtFormat = false; ///< since its format was last set: until then no change has audio to spare

    CTakeovers m_takeovers;
    bool m_readsSettings = false; ///< the call in hand has read settings
    CSpentMemory m_spent;
    std::size_t m_spentRoom = 0; ///< the most that the components hold at once of what they may spend
    CMemBuffer<CBlockFifo> m_fifo;
    CWorkArea m_workArea;
    CWorkBuffer m_workBuffer;
    CWorkBuffer m_fadeBuffer;
    OverwriteFlag m_fadeFlag{true, true};
    CWorkBuffer m_viewBuffer;
    std::size_t m_viewsTaken = 0; ///< by the stages as they are connected
    CSharedTables m_tables;
    ChannelTable m_chainOutputs{};

    Common::CHeldLines m_heldLog; ///< of the audio calls that read no settings
    StreamClock m_clock;
    Common::CBenchmark m_stopwatch;
    bool m_timesUnits = false;
};

} // namespace OrvaneXPE2
