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
