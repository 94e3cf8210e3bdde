#include "engine/processors/filters/fir.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/spectrum.h"

namespace OrvaneXPE2::SBP::FIR {
namespace {

constexpr ProcessorProperties kProperties{.appliesGain = true,
                                          .input = kSig_FreqReal,
                                          .output = kSig_FreqReal,
                                          .canBypass = true,
                                          .filterData = EFilterData::Partitions};

/// The pairs of spectra to multiply.
struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout) : inputs(layout.blocks), partitions(layout.blocks) {}

    std::vector<const float*> inputs;
    std::vector<const float*> partitions;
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

    void Reset(const Context& context) const override
    {
        for (std::size_t block = 0; block < context.Layout().blocks; ++block)
            context.UnitData().partitions[block] = context.Filter().Partition(block).data();
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        for (std::size_t block = 0; block < state.inputs.size(); ++block)
            state.inputs[block] = context.DelayedInput(0, block * context.BlockFrames()).data();

        const std::span<float> sum = context.Output(0).Target(context.Scratch().Take(context.Layout().InputLength()));
        SignalPrimitives::ConvolvePacked(state.inputs, state.partitions, sum);
        context.Output(0).Write(sum, context.Gain());
    }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::FIR
