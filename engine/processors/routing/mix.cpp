/*
 * Two stateless processors share one gain rule here. ValidateSpecs limits the port counts and
 * widths, and Process relies on those limits. The summing processor gathers its inputs in one
 * buffer and writes once, while the copying one writes its input once for each output. In both,
 * the optional static settings turn the channel count into a factor on the unit's gain, so that
 * scaling needs no pass of its own.
 */
#include "engine/processors/routing/mix.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/vector_ops.h"

#include <cmath>

namespace OrvaneXPE2::SBP {
namespace {

using Base = ASignalBlockProcessorT<ProcessorTraitsT<ProcessorProperties{.appliesGain = true}>>;

// Without static settings, or with a value that the switch does not name, the factor is 1. For
// four channels the square root gives 0.5 and the count 0.25. `channels` must not be 0, which both
// ValidateSpecs methods see to by refusing an empty wide side.
float ChannelGainNormalisation(const SBPLayout& layout, std::size_t channels)
{
    const auto* statics = layout.Static<NormalizationSettings>();
    switch (statics ? statics->eNormalization : ENormalization::None) {
    case ENormalization::BySquareRoot:
        return 1 / std::sqrt(static_cast<float>(channels));
    case ENormalization::ByCount:
        return 1 / static_cast<float>(channels);
    default:
        return 1;
    }
}

} // namespace

namespace Mix {
namespace {

class CProcessor final : public Base {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (layout.outputs.count != 1 || layout.inputs.count == 0 || layout.inputs.width != layout.outputs.width)
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::Mix::CProcessor::ValidateSpecs", u"Mix");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(1, layout.InputLength());
    }

    void Process(const Context& context) const override
    {
        const COutputPort& output = context.Output(0);
        const std::span<float> target = output.Target(context.Scratch().Take(context.Layout().InputLength()));
        std::span<const float> sum = context.Input(0);
        // A lone input skips the loop and is written from its own span. With three, the first pass
        // puts inputs 0 and 1 in `target` and the second adds input 2 to it in place.
        for (std::size_t port = 1; port < context.InputCount(); ++port) {
            SignalPrimitives::Add(sum, context.Input(port), target);
            sum = target;
        }
        output.Write(sum, context.Gain() * ChannelGainNormalisation(context.Layout(), context.InputCount()));
    }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace Mix

namespace Dispatch {
namespace {

class CProcessor final : public Base {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (layout.inputs.count != 1 || layout.outputs.count == 0 || layout.inputs.width != layout.outputs.width)
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::Dispatch::CProcessor::ValidateSpecs", u"Dispatch");
        return Result::Ok;
    }

    void Process(const Context& context) const override
    {
        const GainRamp gain = context.Gain() * ChannelGainNormalisation(context.Layout(), context.OutputCount());
        for (std::size_t port = 0; port < context.OutputCount(); ++port)
            context.Output(port).Write(context.Input(0), gain);
    }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace Dispatch
} // namespace OrvaneXPE2::SBP
