// Turns impulse responses into the partitioned spectra of fast convolution, at a stream's rate and block size.
#pragma once

#include "engine/framework/signal_types.h"
#include "foundation/aligned_buffer.h"
#include "foundation/result.h"
#include "foundation/signal/fft.h"

namespace OrvaneXPE2 {

class CPartitioner {
public:
    /// Refuses a block size for which there is no transform.
    static Result Validate(const SBPAudioSpecs& specs);

    /// The partitions that a response of `taps` samples needs; at least 1.
    static std::size_t CountPartitions(std::size_t taps, std::uint32_t sourceRate, const SBPAudioSpecs& specs);

    CPartitioner(std::uint32_t sourceRate, const SBPAudioSpecs& specs);

    bool IsFor(std::uint32_t sourceRate, const SBPAudioSpecs& specs) const
    {
        return sourceRate == m_sourceRate && specs == m_specs;
    }

    /// Writes the packed spectrum of partition `partition` of a response into `spectrum`, whatever was there. One
    /// partition at a time, so that a long response can be made ready a few partitions in each audio call.
    void Transform(std::span<const float> taps, std::size_t partition, std::span<float> spectrum);

private:
    std::uint32_t m_sourceRate;
    SBPAudioSpecs m_specs;
    SignalPrimitives::CRealFft m_fft;
    Common::AlignedVector<float> m_work;
};

} // namespace OrvaneXPE2
