// The body of the kinds that are one bi-quad cascade on every channel, and differ only in where its taps come from.
#pragma once

#include "engine/framework/processor_template.h"
#include "foundation/signal/biquad.h"

namespace OrvaneXPE2::SBP {

/// The unit data has a `cascade`, and `Configure(settings, layout)` to give it its taps.
template <class Traits>
class ACascadeProcessorT : public ASignalBlockProcessorT<Traits> {
protected:
    using Context = typename ASignalBlockProcessorT<Traits>::Context;

    ~ACascadeProcessorT() = default;

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const final
    {
        return CScratch::Size(layout.outputs.count, layout.BlockFrames());
    }

    /// The delay lines stay: any switch in the graph resets every unit, and emptying them would be heard as a thump.
    void Reset(const Context& context) const final
    {
        context.UnitData().Configure(context.Settings(), context.Layout());
    }

    void Process(const Context& context) const final
    {
        if (context.TakeSettingsChange())
            context.UnitData().Configure(context.Settings(), context.Layout());

        const std::size_t frames = context.BlockFrames();
        CScratch scratch = context.Scratch();
        std::array<float*, kMaxChannels> targets{};
        for (std::size_t port = 0; port < context.OutputCount(); ++port)
            targets[port] = context.Output(port).Target(scratch.Take(frames)).data();

        context.UnitData().cascade.Process(context.Inputs(), std::span(targets).first(context.OutputCount()), frames);
        for (std::size_t port = 0; port < context.OutputCount(); ++port)
            context.Output(port).Write({targets[port], frames}, context.Gain());
    }

    void Flush(const Context& context) const final { context.UnitData().cascade.Clear(); }

    /// By then what the old taps left in the delay lines has died away far below what a listener could hear.
    std::size_t GetSettleFrames(const Context& context, std::size_t limit) const final
    {
        constexpr double kDecayDb = 60;
        return context.UnitData().cascade.RingFrames(kDecayDb, limit);
    }
};

} // namespace OrvaneXPE2::SBP
