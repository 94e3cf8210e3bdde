#include "engine/components/unit_memory.h"

#include <algorithm>

namespace OrvaneXPE2 {
namespace {

/// What `oldPorts` had for a channel of `ports`, if anything.
template <class Elements>
auto* Predecessor(std::size_t channel, const SBPPorts& ports, const SBPPorts& oldPorts, Elements& oldElements)
{
    const bool exists = !oldElements.empty() && ports.width == oldPorts.width && HasBit(oldPorts.mask, channel);
    return exists ? &oldElements[GetSBPChannelIndex(channel, oldPorts.mask)] : nullptr;
}

} // namespace

UnitMemory::UnitMemory(const ASignalBlockProcessor& processor, const SBPLayout& unitLayout, UnitMemory* previous)
    : layout(unitLayout), data(processor.CreateUnitData(layout))
{
    // Partition k of a filter meets the input of k blocks ago.
    std::size_t historyFrames =
        processor.GetHistoryLength(layout) + (layout.HistoryBlocks() - 1) * layout.BlockFrames();
    if (processor.Properties().canBypass)
        historyFrames = std::max(historyFrames, processor.GetLatency(layout));

    const bool continues = previous && previous->layout.specs == layout.specs;
    for (const std::size_t channel : CSetBits(historyFrames > 0 ? layout.inputs.mask : 0))
        histories.emplace_back(
            layout.InputLength(), historyFrames * layout.inputs.width,
            continues ? Predecessor(channel, layout.inputs, previous->layout.inputs, previous->histories) : nullptr);
    for (std::size_t port = 0; port < layout.outputs.count; ++port)
        tails.emplace_back(processor.GetTailLength(layout) * layout.outputs.width);
    if (processor.EngineFadesSettings() && layout.outputs.count > 0) {
        previousData = processor.CreateUnitData(layout);
        previousTails = tails;
    }

    inputs.reserve(layout.inputs.count);
    outputs.reserve(layout.outputs.count);
    fadeOutputs.reserve(2 * layout.outputs.count);
    outputViews.reserve(layout.outputs.count);
}

void UnitMemory::Inherit(const ASignalBlockProcessor& processor, const UnitMemory& previous)
{
    for (CInputHistory& history : histories)
        history.Inherit();
    if (previous.IsRetired() || layout.specs != previous.layout.specs)
        return;

    const auto inheritTails = [&](auto& ownTails, const auto& oldTails) {
        for (const std::size_t channel : CSetBits(layout.outputs.mask)) {
            if (const auto* tail = Predecessor(channel, layout.outputs, previous.layout.outputs, oldTails))
                std::ranges::copy(*tail, ownTails[GetSBPChannelIndex(channel, layout.outputs.mask)].begin());
        }
    };
    inheritTails(tails, previous.tails);
    processor.InheritUnitData(*data, *previous.data);
    // A change of settings that is fading goes on with the state that it fades from.
    if (previousData && previous.previousData) {
        inheritTails(previousTails, previous.previousTails);
        processor.InheritUnitData(*previousData, *previous.previousData);
    }
}

void UnitMemory::KeepPrevious(const ASignalBlockProcessor& processor)
{
    processor.CopyUnitData(*previousData, *data);
    for (std::size_t port = 0; port < tails.size(); ++port)
        std::ranges::copy(tails[port], previousTails[port].begin());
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
