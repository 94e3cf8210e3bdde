#include "engine/processors/filters/fir.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2::SBP::FIR {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties{.appliesGain = true,
                                          .input = kSig_FreqReal,
                                          .output = kSig_FreqReal,
                                          .canBypass = true,
                                          .filterData = EFilterData::Partitions};

/// A long filter and its history outgrow the cache, and reading them would take longer than the arithmetic. But the
/// later partitions meet only old inputs, so their share of the next few blocks is known already. They form groups that
/// take turns, one in each block, to add their share to all the blocks until their next turn.
struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout)
        : inputs(layout.HistoryBlocks()), partitions(layout.blocks), outgoing(layout.HistoryBlocks()),
          groupSize((layout.blocks - std::min(layout.blocks, kBlocksAhead - 1)) / kBlocksAhead),
          length(layout.InputLength()), sums(kBlocksAhead * length)
    {}

    /// Forgets what was worked out ahead, for when the filter or the history is no longer what it was.
    void Restart()
    {
        turn = 0;
        Zero(sums);
    }

    std::span<float> SumOf(std::uint64_t block)
    {
        return std::span(sums).subspan(block % kBlocksAhead * length, length);
    }

    /// Partitions that would meet only silence, since the history holds no more than `audible` blocks of sound, add
    /// nothing: a unit that starts from silence skips them, or its first blocks would cost as much as several.
    void Convolve(std::span<float> output, std::size_t audible)
    {
        // The last group goes first, so that those that have yet to take a turn adjoin the early partitions.
        const std::size_t groupStart = partitions.size() - (turn % kBlocksAhead + 1) * groupSize;
        const std::size_t direct = turn < kBlocksAhead ? groupStart : partitions.size() - kBlocksAhead * groupSize;
        ConvolvePacked(std::span(inputs).first(std::min(direct, audible)), partitions, output);
        if (groupSize == 0)
            return;

        if (groupStart - (kBlocksAhead - 1) < audible) {
            std::array<float*, kBlocksAhead> coming{};
            for (std::size_t ahead = 0; ahead < kBlocksAhead; ++ahead)
                coming[ahead] = SumOf(turn + ahead).data();
            ConvolveAhead(std::span(inputs).subspan(groupStart - (kBlocksAhead - 1)),
                          std::span(partitions).subspan(groupStart, groupSize), coming, length);
        }
        Add(output, SumOf(turn), output);
        Zero(SumOf(turn++));
    }

    std::vector<const float*> inputs; ///< the spectra that the partitions meet in this block, and those further back
    std::vector<const float*> partitions;
    std::vector<const float*> outgoing; ///< the partitions of the filter that fades out
    std::size_t groupSize;
    std::size_t length;
    Common::AlignedVector<float> sums; ///< a ring: what the groups have given to this block and the next ones
    std::uint64_t turn = 0;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, NoData, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (layout.inputs.count != 1 || !layout.IsOneToOne(kSpectrumWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::FIR::CProcessor::ValidateSpecs", u"FIR");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(1, layout.InputLength());
    }

    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        needs.Add(ETable::RealFft, layout.specs.FrameOrder());
    }

    /// An overlap-save frame holds the block before its own, which the partition that meets the frame would hear and
    /// the next one not: while the history fills, that cut would move on a block each block, and step at each. Without
    /// it the room hears silence before the oldest block, and so fills. A padded frame holds only the block before,
    /// which is so let go of a block early.
    void SealOldestInput(const SBPKernelContext& context, std::span<float> spectrum) const override
    {
        const std::span<float> frame = context.Scratch().Take(spectrum.size());
        context.Tables().Inverse(spectrum, frame);
        Zero(frame.first(frame.size() / 2));
        context.Tables().Forward(frame, spectrum);
    }

    void Reset(const Context& context) const override
    {
        // What was worked out ahead still holds where the filter and the history are the ones it was worked out with:
        // a layout applied for a change elsewhere in the chain would otherwise cost several blocks of work at once.
        UnitInstanceData& state = context.UnitData();
        bool isSameFilter = true;
        for (std::size_t block = 0; block < context.Layout().blocks; ++block) {
            const float* partition = context.Filter().Partition(block).data();
            isSameFilter = isSameFilter && state.partitions[block] == partition;
            state.partitions[block] = partition;
        }
        if (!isSameFilter)
            state.Restart();
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        const FormattedFilter* outgoing = context.OutgoingFilter();
        const std::size_t reach =
            std::min(state.inputs.size(), std::max(state.partitions.size(), outgoing ? outgoing->blocks : 0));
        for (std::size_t block = 0; block < reach; ++block)
            state.inputs[block] = context.DelayedInput(0, block * context.BlockFrames()).data();

        const std::size_t audible = context.AudibleBlocks(0);
        const std::span<float> sum = context.Output(0).Target(context.Scratch().Take(context.Layout().InputLength()));
        state.Convolve(sum, audible);
        context.Output(0).Write(sum, context.Gain());
        if (outgoing)
            ConvolveOutgoing(context, *outgoing, audible);
    }

    /// Whole, as it played: the history reaches as far back as the longer of the two filters.
    static void ConvolveOutgoing(const Context& context, const FormattedFilter& filter, std::size_t audible)
    {
        UnitInstanceData& state = context.UnitData();
        const std::size_t blocks = std::min({filter.blocks, state.inputs.size(), audible});
        for (std::size_t block = 0; block < blocks; ++block)
            state.outgoing[block] = filter.Partition(block).data();

        const COutputPort& output = context.OutgoingOutput(0);
        const std::span<float> sum = output.Target(context.Scratch().Take(context.Layout().InputLength()));
        ConvolvePacked(std::span(state.inputs).first(blocks), std::span(state.outgoing).first(blocks), sum);
        output.Write(sum, context.Gain());
    }

    void ProcessBypassed(const Context& context) const override
    {
        Flush(context);
        ASignalBlockProcessorT::ProcessBypassed(context);
    }

    void Flush(const Context& context) const override { context.UnitData().Restart(); }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::FIR
