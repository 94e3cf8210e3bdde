#include "engine/components/block_fifo.h"

#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2 {

using namespace SignalPrimitives;

CBlockFifo::CBlockFifo(const EngineLayout& layout)
    : m_layout(layout), m_input(CountBits(layout.inputs) * layout.specs.nBlockFrames),
      m_inputChannels(CountBits(layout.inputs)), m_output(CountBits(layout.outputs) * layout.specs.nBlockFrames),
      m_outputChannels(CountBits(layout.outputs))
{
    for (std::size_t i = 0; i < m_inputChannels.size(); ++i)
        m_inputChannels[i] = &m_input[i * layout.specs.nBlockFrames];
}

bool CBlockFifo::Fits(const EngineLayout& layout) const
{
    return layout.inputs == m_layout.inputs && layout.outputs == m_layout.outputs && layout.specs == m_layout.specs;
}

ChannelTable CBlockFifo::InputTable() const
{
    ChannelTable table{};
    auto block = m_inputChannels.begin();
    for (const std::size_t channel : CSetBits(m_layout.inputs))
        table[channel] = *block++;
    return table;
}

std::size_t CBlockFifo::Exchange(const float*& input, float*& output, std::size_t frames)
{
    const std::size_t count = std::min<std::size_t>(frames, m_layout.specs.nBlockFrames - m_position);
    if (input) {
        Deinterleave(input, m_inputChannels, m_position, count);
        input += count * m_inputChannels.size();
    } else {
        for (float* channel : m_inputChannels)
            std::fill_n(channel + m_position, count, 0.0f);
    }

    const std::size_t stride = m_outputChannels.size();
    Copy(std::span(m_output).subspan(m_position * stride), {output, count * stride});
    output += count * stride;
    m_position += count;
    return count;
}

void CBlockFifo::NextBlock(const ChannelTable& result, const float* silence)
{
    auto block = m_outputChannels.begin();
    for (const std::size_t channel : CSetBits(m_layout.outputs))
        *block++ = result[channel] ? result[channel] : silence;
    Interleave(m_outputChannels, 0, m_layout.specs.nBlockFrames, m_output.data());

    // Absurd gains overflow. Such a block would poison the system's mix, and its finite samples are no better.
    if (!std::isfinite(Sum(m_output)))
        Zero(m_output);
    m_position = 0;
}

void CBlockFifo::Clear()
{
    Zero(m_input);
    Zero(m_output);
    m_position = 0;
}

} // namespace OrvaneXPE2
