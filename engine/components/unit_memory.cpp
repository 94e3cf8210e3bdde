/*
 * Sizes, links and hands over the audio buffers and processor state of one unit. The constructor
 * ties each history to its counterpart in the previous memory, and Inherit later completes the
 * handover with the tails and the unit data. KeepPrevious copies into room that MakePrevious must
 * have allocated before.
 */
#include "engine/components/unit_memory.h"

#include <algorithm>

namespace OrvaneXPE2 {
namespace {

/// What `oldPorts` had for a channel of `ports`, if anything.
template <class Elements>
auto* Predecessor(std::size_t channel, const SBPPorts& ports, const SBPPorts& oldPorts, Elements& oldElements)
{
    // The vector can be empty although the mask has the channel: a layout that needs no history
    // frames gets no histories.
    const bool exists = !oldElements.empty() && ports.width == oldPorts.width && HasBit(oldPorts.mask, channel);
    // Elements lie in the order of the set bits, so each mask needs its own index: channel 3 is
    // element 1 under mask 0b1010 but element 0 under 0b1000.
    return exists ? &oldElements[GetSBPChannelIndex(channel, oldPorts.mask)] : nullptr;
}

} // namespace

UnitMemory::UnitMemory(const ASignalBlockProcessor& processor, const SBPLayout& unitLayout, UnitMemory* previous)
    : layout(unitLayout), data(processor.CreateUnitData(layout))
{
    // Partition k of a filter meets the input of k blocks ago.
    std::size_t historyFrames =
        processor.GetHistoryLength(layout) + (layout.HistoryBlocks() - 1) * layout.BlockFrames();
    // One history serves both needs, so the longer one decides, not the sum.
    if (processor.Properties().canBypass)
        historyFrames = std::max(historyFrames, processor.GetLatency(layout));

    const bool continues = previous && previous->layout.specs == layout.specs;
    for (const std::size_t channel : CSetBits(historyFrames > 0 ? layout.inputs.mask : 0))
        histories.emplace_back(
            layout.InputLength(), historyFrames * layout.inputs.width,
            continues ? Predecessor(channel, layout.inputs, previous->layout.inputs, previous->histories) : nullptr);
    for (std::size_t port = 0; port < layout.outputs.count; ++port)
        tails.emplace_back(processor.GetTailLength(layout) * layout.outputs.width);

    inputs.reserve(layout.inputs.count);
    outputs.reserve(layout.outputs.count);
    fadeOutputs.reserve(2 * layout.outputs.count);
    outputViews.reserve(layout.outputs.count);
}

void UnitMemory::Inherit(const ASignalBlockProcessor& processor, const UnitMemory& previous)
{
    for (CInputHistory& history : histories)
        history.Inherit();
    // The histories above need no such test: at other specs the constructor gave them no
    // predecessor, and Retire has cleared those of a retired unit. Retire leaves the tails as they
    // were, so they must be skipped here.
    if (previous.IsRetired() || layout.specs != previous.layout.specs)
        return;

    for (const std::size_t channel : CSetBits(layout.outputs.mask)) {
        if (const auto* tail = Predecessor(channel, layout.outputs, previous.layout.outputs, previous.tails))
            std::ranges::copy(*tail, tails[GetSBPChannelIndex(channel, layout.outputs.mask)].begin());
    }
    processor.InheritUnitData(*data, *previous.data);
}

void UnitMemory::MakePrevious(const ASignalBlockProcessor& processor)
{
    if (!previousState)
        previousState = std::make_unique<PreviousState>(PreviousState{processor.CreateUnitData(layout), tails});
}

void UnitMemory::KeepPrevious(const ASignalBlockProcessor& processor)
{
    processor.CopyUnitData(*previousState->data, *data);
    // MakePrevious copied `tails` whole, so the sizes match and this overwrites in place.
    for (std::size_t port = 0; port < tails.size(); ++port)
        std::ranges::copy(tails[port], previousState->tails[port].begin());
}

void UnitMemory::Retire()
{
    m_isRetired = true;
    for (CInputHistory& history : histories)
        history.Clear();
}

void UnitMemory::Clear()
{
    for (CInputHistory& history : histories)
        history.Clear();
    for (auto& tail : tails)
        std::ranges::fill(tail, 0.0f);
}

} // namespace OrvaneXPE2
