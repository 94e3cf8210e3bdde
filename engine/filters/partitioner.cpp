#include "engine/filters/partitioner.h"

#include "engine/framework/shared_tables.h"
#include "foundation/signal/resampler.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2 {
namespace {

// Never 0: a single tap would vanish at a lower rate.
std::size_t ResampledLength(std::size_t taps, std::uint32_t sourceRate, const SBPAudioSpecs& specs)
{
    return std::max<std::size_t>(taps * specs.uAudioFrequency / sourceRate, 1);
}

} // namespace

Result CPartitioner::Validate(const SBPAudioSpecs& specs)
{
    return ValidateTableOrder("OrvaneXPE2::CPartitioner::Validate", specs.FrameOrder());
}

std::size_t CPartitioner::CountPartitions(std::size_t taps, std::uint32_t sourceRate, const SBPAudioSpecs& specs)
{
    return (ResampledLength(taps, sourceRate, specs) + specs.nBlockFrames - 1) / specs.nBlockFrames;
}

CPartitioner::CPartitioner(std::uint32_t sourceRate, const SBPAudioSpecs& specs)
    : m_sourceRate(sourceRate), m_specs(specs), m_fft(specs.FrameOrder()), m_work(m_fft.WorkSize())
{}

void CPartitioner::Reserve(std::size_t partitions)
{
    if (m_sourceRate != m_specs.uAudioFrequency)
        m_resampled.reserve(partitions * m_specs.nBlockFrames);
}

void CPartitioner::Transform(std::span<const float> taps, std::span<float> spectra, std::size_t stride)
{
    if (m_sourceRate != m_specs.uAudioFrequency && !taps.empty()) {
        m_resampled.resize(ResampledLength(taps.size(), m_sourceRate, m_specs));
        SignalPrimitives::ResampleCurve(taps, m_sourceRate, m_resampled, m_specs.uAudioFrequency);
        taps = m_resampled;
    }

    for (std::size_t offset = 0; !taps.empty(); offset += stride) {
        const std::size_t length = std::min<std::size_t>(taps.size(), m_specs.nBlockFrames);
        const std::span<float> partition = spectra.subspan(offset, m_fft.Size());
        SignalPrimitives::Copy(taps, partition.first(length));
        m_fft.Forward(partition, partition, m_work);
        taps = taps.subspan(length);
    }
}

} // namespace OrvaneXPE2
