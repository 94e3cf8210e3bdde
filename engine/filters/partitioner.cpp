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

void CPartitioner::Transform(std::span<const float> taps, std::size_t partition, std::span<float> spectrum)
{
    const std::size_t blockFrames = m_specs.nBlockFrames;
    const bool isResampled = m_sourceRate != m_specs.uAudioFrequency;
    const std::size_t length = taps.empty()  ? 0
                               : isResampled ? ResampledLength(taps.size(), m_sourceRate, m_specs)
                                             : taps.size();
    const std::size_t first = std::min(partition * blockFrames, length);
    const std::size_t count = std::min(length - first, blockFrames);

    spectrum = spectrum.first(m_fft.Size());
    if (isResampled)
        SignalPrimitives::ResampleCurve(taps, m_sourceRate, spectrum.first(count), m_specs.uAudioFrequency, first);
    else
        SignalPrimitives::Copy(taps.subspan(first, count), spectrum.first(count));
    SignalPrimitives::Zero(spectrum.subspan(count));
    m_fft.Forward(spectrum, spectrum, m_work);
}

} // namespace OrvaneXPE2
