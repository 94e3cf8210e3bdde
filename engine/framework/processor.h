// The interface through which the engine runs a kind of signal block processor, and the table of kinds.
// A kind is one stateless object for the whole process; all that belongs to a unit reaches it through the context.
#pragma once

#include "engine/framework/kernel_context.h"
#include "engine/framework/processor_kinds.h"

namespace OrvaneXPE2 {

struct ProcessorProperties {
    bool appliesGain = false;
    bool usesDeclaredMasks = false; ///< the ports are the declared channels, routed or not
    ESignalType input = kSig_AnyType;
    ESignalType output = kSig_AnyType; ///< `kSig_AnyType`: the same as the input
    bool canBypass = false;
    EFilterData filterData = EFilterData::None;
    bool isAnalyser = false;  ///< no outputs: it reports through a callback
    bool fadesBypass = false; ///< a switch of its bypass cross-fades of itself, which the engine leaves to it
    /// A change of its settings cross-fades of itself. Otherwise the engine runs the old settings beside the new from
    /// the same state, and cross-fades the two.
    bool fadesSettings = false;
};

class ASignalBlockProcessor {
public:
    static Result GetSBP(std::uint64_t kind, const ASignalBlockProcessor*& processor);

    const ProcessorProperties& Properties() const { return m_properties; }

    /// The properties by number, in the order of their structure; -1 for any other index.
    int GetProcessorProperty(int index) const;

    /// Whether the engine fades a change of the kind's settings: by running the old settings beside the new, from a
    /// copy of the same state, and cross-fading the two.
    bool EngineFadesSettings() const
    {
        return HasUserSettings() && CanCopyUnitData() && !m_properties.isAnalyser && !m_properties.fadesSettings;
    }

    /// Refuses any gain but 1 for a kind that applies none.
    Result ValidateGain(std::string_view context, float gain) const;

    // Set-up: these may allocate and fail.

    virtual bool HasUserSettings() const = 0;
    virtual Result ValidateSpecs(const SBPLayout& layout) const = 0;
    virtual Result ValidateSettings(const SBPLayoutHead& head, UserSettingsView settings) const = 0;
    virtual Result InitAllocUserSettings(const CSBPStaticSettings& statics, CUserSettingsHandler& holder) const = 0;
    virtual std::unique_ptr<AUnitInstanceData> CreateUnitData(const SBPLayout& layout) const = 0;

    /// Frames of each input, before the current block, that the kernel reads.
    virtual std::size_t GetHistoryLength(const SBPLayout& /*layout*/) const { return 0; }
    /// Frames by which a bypassed unit delays its input.
    virtual std::size_t GetLatency(const SBPLayout& layout) const { return GetHistoryLength(layout); }
    virtual std::size_t GetTailLength(const SBPLayout& /*layout*/) const { return 0; }
    /// In floats: see `CScratch::Size`.
    virtual std::size_t GetWorkBufferSize(const SBPLayout& /*layout*/) const { return 0; }
    virtual void DeclareSharedTables(const SBPLayout& /*layout*/, TableNeeds& /*needs*/) const {}

    // Streaming: these neither allocate nor fail.

    /// Carries state over to the data of a unit whose channels or filter length changed while it stayed in use.
    virtual void InheritUnitData(AUnitInstanceData& data, const AUnitInstanceData& previous) const = 0;
    /// Whether `CopyUnitData` can give one unit data the state of another of the same layout.
    virtual bool CanCopyUnitData() const = 0;
    /// Makes `data` the very state of `source`, made for the same layout: it allocates nothing.
    virtual void CopyUnitData(AUnitInstanceData& data, const AUnitInstanceData& source) const = 0;
    /// Frames after which what the unit gives no longer rings with the state that it had when its settings last
    /// changed: a change is run unheard that long before it fades in. At most `limit`.
    virtual std::size_t GetSettleFrames(const SBPKernelContext& /*context*/, std::size_t /*limit*/) const { return 0; }
    /// Sets a unit up from its settings when it starts on new memory (it comes into use, the stream restarts, its
    /// layout changes) or with a new filter. A unit that plays on through a change is not reset, and keeps its state.
    virtual void Reset(const SBPKernelContext& context) const = 0;
    /// Rebuilds the oldest block of a history behind which nothing was recorded, once, before it is processed, so that
    /// what lies behind counts as silence, as it does further back. A block of samples holds only its own time, and by
    /// default is left as it is.
    virtual void SealOldestInput(const SBPKernelContext& /*context*/, std::span<float> /*block*/) const {}
    virtual void Process(const SBPKernelContext& context) const = 0;
    /// By default the inputs go to their outputs, without gain, delayed by the latency. A kind with tails must
    /// also leave in them what its next processed block is to overlap with.
    virtual void ProcessBypassed(const SBPKernelContext& context) const;
    /// Clears audio that the kind holds beyond the history and tails that the engine keeps for it.
    virtual void Flush(const SBPKernelContext& context) const = 0;

protected:
    constexpr explicit ASignalBlockProcessor(const ProcessorProperties& properties) : m_properties(properties) {}
    ~ASignalBlockProcessor() = default;

    /// Refuses settings that are not of the `expected` type, which is null for a kind that has none.
    static Result CheckSettingsType(const Common::CTypeInfo* expected, const Common::CTypeInfo& found);

private:
    ProcessorProperties m_properties;
};

// The refusals that all kinds share; `context` names the reporting function.

Result ReportIncompatibleLayout(std::string_view context, std::u16string_view kindName);
Result ReportMissingStaticSettings(std::string_view context, std::u16string_view kindName);

struct MemberCheck {
    bool isValid;
    std::u16string_view name;
};

/// Reports the first member that is not valid.
Result ValidateMembers(std::string_view context, std::initializer_list<MemberCheck> members);

} // namespace OrvaneXPE2
