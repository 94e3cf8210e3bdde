/*
 * Each input port is written to the output port of the same index under the unit's gain, with no
 * state kept between blocks.
 */
#include "engine/processors/routing/pass_through.h"

#include "engine/framework/processor_template.h"

namespace OrvaneXPE2::SBP::PassThrough {
namespace {

constexpr ProcessorProperties kProperties{.appliesGain = true, .canBypass = true};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        // The width asked for is the inputs' own, so no particular width is demanded. Process uses
        // one index for both sides and so needs an output for each input.
        if (!layout.IsOneToOne(layout.inputs.width))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::PassThrough::CProcessor::ValidateSpecs", u"PassThrough");
        return Result::Ok;
    }

    void Process(const Context& context) const override
    {
        for (std::size_t port = 0; port < context.InputCount(); ++port)
            context.Output(port).Write(context.Input(port), context.Gain());
    }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::PassThrough
