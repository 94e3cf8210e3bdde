#include "foundation/signal/biquad.h"

#include "foundation/signal/kernels/kernel_table.h"

#include <algorithm>

namespace SignalPrimitives {

CBiQuadCascade::CBiQuadCascade(std::size_t sectionCount, std::size_t channelCount)
    : m_sectionCount(sectionCount), m_channelCount(channelCount),
      m_rowLength((channelCount + kBiQuadRowStep - 1) / kBiQuadRowStep * kBiQuadRowStep),
      m_taps(sectionCount * kBiQuadTapRows * m_rowLength), m_delays(sectionCount * kBiQuadDelayRows * m_rowLength)
{
    for (std::size_t section = 0; section < sectionCount; ++section)
        SetTaps(section, {});
}

void CBiQuadCascade::SetSectionCount(std::size_t count)
{
    if (count != m_sectionCount)
        Clear();
    m_sectionCount = count;
}

void CBiQuadCascade::SetTaps(std::span<const BiQuadTaps> taps)
{
    for (std::size_t section = 0; section < taps.size(); ++section)
        SetTaps(section, taps[section]);
}

void CBiQuadCascade::SetTaps(std::size_t section, const BiQuadTaps& taps)
{
    for (std::size_t channel = 0; channel < m_channelCount; ++channel)
        SetChannelTaps(channel, section, taps);
}

void CBiQuadCascade::SetChannelTaps(std::size_t channel, std::size_t section, const BiQuadTaps& taps)
{
    // Divided in double precision: a second rounding to floats would audibly move the poles of a low filter.
    const double rows[kBiQuadTapRows] = {taps.b0, taps.b1, taps.b2, -taps.a1, -taps.a2};
    for (std::size_t row = 0; row < kBiQuadTapRows; ++row)
        m_taps[(section * kBiQuadTapRows + row) * m_rowLength + channel] = rows[row] / taps.a0;
}

void CBiQuadCascade::Clear()
{
    std::ranges::fill(m_delays, 0.0);
}

void CBiQuadCascade::Process(std::span<const float* const> inputs, std::span<float* const> outputs, std::size_t count)
{
    Kernels().runBiQuads({m_taps.data(), m_delays.data(), m_rowLength, m_sectionCount}, Front(inputs, outputs.size()),
                         outputs.data(), outputs.size(), count);
}

} // namespace SignalPrimitives
