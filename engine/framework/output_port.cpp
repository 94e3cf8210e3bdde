#include "engine/framework/output_port.h"

#include "foundation/signal/vector_ops.h"

namespace OrvaneXPE2 {

using namespace SignalPrimitives;

void COutputPort::Write(std::span<const float> block, float gain) const
{
    if (!TakeOverwrite())
        AddScaled(block, gain, m_samples);
    else if (gain != 1)
        Scale(block, gain, m_samples);
    else if (block.data() != m_samples.data())
        Copy(block, m_samples);
}

void COutputPort::Write(std::span<const float> block, GainRamp gain) const
{
    if (gain.IsSteady())
        return Write(block, gain.to);

    const std::size_t ramp = gain.RampLength(m_samples.size());
    if (!TakeOverwrite()) {
        AddScaledRamped(block, gain.from, gain.to, m_samples.first(ramp));
        AddScaled(block.subspan(ramp), gain.to, m_samples.subspan(ramp));
    } else {
        ScaleRamped(block, gain.from, gain.to, m_samples.first(ramp));
        Scale(block.subspan(ramp), gain.to, m_samples.subspan(ramp));
    }
}

void COutputPort::WriteSilence() const
{
    if (TakeOverwrite())
        Zero(m_samples);
}

void COutputPort::OverlapAdd(std::span<const float> frame, std::span<float> tail) const
{
    const std::span<float> sum = Target(tail);
    Add(tail, frame.first(tail.size()), sum);
    Write(sum);
    Copy(frame.last(tail.size()), tail);
}

} // namespace OrvaneXPE2
