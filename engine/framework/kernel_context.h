// What a processor kind is told about a unit: its layout while it is set up, and its signals, memory and settings
// while it runs.
#pragma once

#include "engine/filters/formatted_filter.h"
#include "engine/framework/input_history.h"
#include "engine/framework/output_port.h"
#include "engine/framework/shared_tables.h"
#include "engine/framework/signal_types.h"
#include "engine/framework/static_settings.h"
#include "engine/framework/user_settings.h"

#include <algorithm>

namespace OrvaneXPE2 {

/// What is known of a unit before it is routed; user settings are validated against it.
struct SBPLayoutHead {
    const CSBPStaticSettings* staticSettings = nullptr;
    SBPAudioSpecs specs;
    void* callbackContext = nullptr;

    /// The unit's static settings, or null when the graph gave none.
    template <class Record>
    const Record* Static() const
    {
        return staticSettings->Get<Record>();
    }

    std::size_t BlockFrames() const { return specs.nBlockFrames; }

    bool operator==(const SBPLayoutHead&) const = default;
};

/// The inputs or the outputs of a unit. Port i carries the i-th channel of the mask.
struct SBPPorts {
    ChannelMask mask = 0;
    std::uint64_t muted = 0; ///< bit i: nothing feeds port i, which is silent, or nothing consumes it
    std::size_t count = 0;
    std::size_t width = 0; ///< floats per frame

    bool IsMuted(std::size_t port) const { return HasBit(muted, port); }

    bool operator==(const SBPPorts&) const = default;
};

/// All that a unit's memory depends on.
struct SBPLayout : SBPLayoutHead {
    SBPPorts inputs;
    SBPPorts outputs;
    std::size_t blocks = 1; ///< the partitions of the unit's filter, or 1 without one
    /// The partitions' worth of input that the unit's history keeps: at least `blocks`, and as many as any response
    /// that the filter takes over from or has on its way, so that both sides of a takeover hear all of their past.
    std::size_t historyBlocks = 1;

    std::size_t HistoryBlocks() const { return std::max(blocks, historyBlocks); }

    /// Floats in one block of an input.
    std::size_t InputLength() const { return inputs.width * BlockFrames(); }

    bool HasWidths(std::size_t input, std::size_t output) const
    {
        return inputs.width == input && outputs.width == output;
    }

    /// Whether every input has its output, and all are of `width`.
    bool IsOneToOne(std::size_t width) const { return inputs.count == outputs.count && HasWidths(width, width); }

    bool operator==(const SBPLayout&) const = default;
};

/// How far the engine has come. It restarts whenever a layout is applied.
struct StreamClock {
    std::uint64_t samples = 0;
    std::uint64_t blocks = 0;
    std::uint64_t samplesAtRestart = 0;
    std::uint64_t blocksAtRestart = 0;

    bool IsFirstBlockSinceRestart() const { return blocks == blocksAtRestart; }
    std::uint64_t SamplesSinceRestart() const { return samples - samplesAtRestart; }
};

/// Hands out aligned arrays from a unit's share of the engine's work buffer. Nothing in them survives the call.
class CScratch {
public:
    explicit CScratch(std::span<float> memory) : m_left(memory) {}

    /// The floats to ask for in `GetWorkBufferSize`, for `arrays` arrays of `length` each.
    static constexpr std::size_t Size(std::size_t arrays, std::size_t length)
    {
        return arrays * Common::AlignedFloatCount(length);
    }

    std::span<float> Take(std::size_t length)
    {
        const std::span<float> array = m_left.first(length);
        m_left = m_left.subspan(Size(1, length));
        return array;
    }

private:
    std::span<float> m_left;
};

/// Base of whatever a kind keeps for a unit.
struct AUnitInstanceData {
    virtual ~AUnitInstanceData() = default;
};

/// The connections of a running unit, filled by the engine when a layout is applied.
struct SBPKernelBindings {
    SBPLayout layout;
    std::span<const float* const> inputs;
    std::span<const CInputHistory> histories;
    std::span<const COutputPort> outputs;
    std::span<Common::AlignedVector<float>> tails;
    std::span<float> work;
    const FormattedFilter* filter = nullptr;
    /// While a new filter fades in: the one that it took over from, and where the kernel writes what it gives.
    const FormattedFilter* outgoingFilter = nullptr;
    std::span<const COutputPort> outgoingOutputs;
    CUserSettingsHandler* settings = nullptr;
    AUnitInstanceData* unitData = nullptr;
    CSharedTables* tables = nullptr;
    const StreamClock* clock = nullptr;
    const GainRamp* gain = nullptr;
};

/// A kernel's view of its unit.
class SBPKernelContext {
public:
    explicit SBPKernelContext(const SBPKernelBindings& unit) : m_unit(unit) {}

    const SBPLayout& Layout() const { return m_unit.layout; }
    const SBPAudioSpecs& Specs() const { return Layout().specs; }
    std::size_t BlockFrames() const { return Layout().BlockFrames(); }
    std::size_t InputCount() const { return m_unit.inputs.size(); }
    std::size_t OutputCount() const { return m_unit.outputs.size(); }

    std::span<const float> Input(std::size_t port) const { return {m_unit.inputs[port], Layout().InputLength()}; }
    std::span<const float* const> Inputs() const { return m_unit.inputs; }

    /// The input as it was `frames` ago, within `GetHistoryLength` and the layout's `HistoryBlocks`.
    std::span<const float> DelayedInput(std::size_t port, std::size_t frames) const
    {
        return frames == 0 ? Input(port) : m_unit.histories[port].Delayed(frames * Layout().inputs.width);
    }

    /// How many of the newest blocks of an input, the current one included, may be other than silence. Without
    /// history, only the current block can be read.
    std::size_t AudibleBlocks(std::size_t port) const
    {
        return m_unit.histories.empty() ? 1 : m_unit.histories[port].AudibleBlocks();
    }

    /// The previous and the current block of an input, for a kind that keeps a block of history.
    std::span<const float> InputFrame(std::size_t port) const { return m_unit.histories[port].Frame(); }

    const COutputPort& Output(std::size_t port) const { return m_unit.outputs[port]; }

    /// `GetTailLength` frames that the engine keeps for an output, from block to block.
    std::span<float> Tail(std::size_t port) const { return m_unit.tails[port]; }

    CScratch Scratch() const { return CScratch(m_unit.work); }
    CSharedTables& Tables() const { return *m_unit.tables; }
    const FormattedFilter& Filter() const { return *m_unit.filter; }

    /// For a kind of partitioned filters, in the blocks after a new filter took over: the one before, whose output
    /// the kernel writes to `OutgoingOutput` as well, for the engine to fade out. Null at any other time.
    const FormattedFilter* OutgoingFilter() const { return m_unit.outgoingFilter; }
    const COutputPort& OutgoingOutput(std::size_t port) const { return m_unit.outgoingOutputs[port]; }
    const StreamClock& Clock() const { return *m_unit.clock; }

    /// The unit's gain times its section's, across this block. It only moves for outputs of time samples.
    GainRamp Gain() const { return *m_unit.gain; }

    /// Whether user settings were written since the last call.
    bool TakeSettingsChange() const { return m_unit.settings->TakeChange(); }

protected:
    const SBPKernelBindings& m_unit;
};

} // namespace OrvaneXPE2
