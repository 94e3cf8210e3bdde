/*
 * Cuts one allocation into buffers of equal length, the first two set aside for silence and
 * discarded output, and picks those that a stage writes to.
 */
#include "engine/components/work_area.h"

#include <algorithm>

namespace OrvaneXPE2 {

Result CWorkArea::Request(std::size_t buffers, std::size_t length)
{
    m_length.Set(length);
    return m_memory.Request((kFirstChannel + buffers) * length);
}

void CWorkArea::Settle(EOutcome outcome, CSpentMemory& spent)
{
    m_memory.Settle(outcome, &spent);
    m_length.Settle(outcome);
    // Memory and length must both have settled, since Buffer multiplies by the current length.
    if (outcome == EOutcome::Applied)
        std::fill_n(Buffer(kSilence), *m_length, 0.0f);
}

void CWorkArea::Clear()
{
    std::ranges::fill(m_memory.Data(), 0.0f);
}

ChannelTable CWorkArea::NextTable(const ChannelTable& inputs, ChannelMask outputs, ChannelMask locked) const
{
    ChannelTable table{};
    for (const std::size_t channel : CSetBits(locked))
        table[channel] = inputs[channel];

    std::size_t index = kFirstChannel;
    for (const std::size_t channel : CSetBits(outputs)) {
        // The index only rises, so no two outputs share a buffer: with inputs in 2 and 4, two
        // outputs get 3 and 5.
        while (std::ranges::find(inputs, Buffer(index)) != inputs.end())
            ++index;
        table[channel] = Buffer(index++);
    }
    return table;
}

} // namespace OrvaneXPE2
