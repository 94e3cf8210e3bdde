#include "engine/components/unit_memory.h"

#include <algorithm>

namespace OrvaneXPE2 {
namespace {

/// Calls `carry` with the new and the old element of each channel that both sets of ports have.
template <class Element, class Carry>
void ForCommonChannels(const SBPPorts& ports, std::vector<Element>& elements, const SBPPorts& oldPorts,
                       const std::vector<Element>& oldElements, Carry carry)
{
    if (elements.empty() || oldElements.empty() || ports.width != oldPorts.width)
        return;
    for (const std::size_t channel : CSetBits(ports.mask & oldPorts.mask))
        carry(elements[GetSBPChannelIndex(channel, ports.mask)],
              oldElements[GetSBPChannelIndex(channel, oldPorts.mask)]);
}

} // namespace

UnitMemory::UnitMemory(const ASignalBlockProcessor& processor, const SBPLayout& unitLayout)
    : layout(unitLayout), data(processor.CreateUnitData(layout))
{
    // Partition k of a filter meets the input of k blocks ago.
    std::size_t historyFrames = processor.GetHistoryLength(layout) + (layout.blocks - 1) * layout.BlockFrames();
    if (processor.Properties().canBypass)
        historyFrames = std::max(historyFrames, processor.GetLatency(layout));

    for (std::size_t port = 0; historyFrames > 0 && port < layout.inputs.count; ++port)
        histories.emplace_back(layout.InputLength(), historyFrames * layout.inputs.width);
    for (std::size_t port = 0; port < layout.outputs.count; ++port)
        tails.emplace_back(processor.GetTailLength(layout) * layout.outputs.width);

    inputs.reserve(layout.inputs.count);
    outputs.reserve(layout.outputs.count);
}

void UnitMemory::Inherit(const ASignalBlockProcessor& processor, const UnitMemory& previous)
{
    if (layout.specs != previous.layout.specs)
        return;
    ForCommonChannels(layout.inputs, histories, previous.layout.inputs, previous.histories,
                      [](CInputHistory& history, const CInputHistory& old) { history.Inherit(old); });
    ForCommonChannels(layout.outputs, tails, previous.layout.outputs, previous.tails,
                      [](auto& tail, const auto& old) { std::ranges::copy(old, tail.begin()); });
    processor.InheritUnitData(*data, *previous.data);
}

void UnitMemory::Clear()
{
    for (CInputHistory& history : histories)
        history.Clear();
    for (auto& tail : tails)
        std::ranges::fill(tail, 0.0f);
}

} // namespace OrvaneXPE2
