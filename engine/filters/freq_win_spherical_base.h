// A spherical base as one stream uses it: its responses as partitioned spectra, and the weights with which the
// nearest points render a direction. A partition of the table holds the responses in the base's order.
#pragma once

#include "engine/filters/spherical_base.h"

namespace OrvaneXPE2::FreqWin3DBase {

class CFreqWinSphericalBase final : public AFreqWin3DBase {
public:
    static Result Create(const CIRSphericalBase& source, const CreationParameters& parameters,
                         std::unique_ptr<AFreqWin3DBase>& base);

    std::size_t GetPartitionCount() const override;
    std::size_t GetPartitionLength() const override { return m_source.ResponseCount() * SpectrumLength(); }
    std::size_t GetResponseCount() const override { return m_source.ResponseCount(); }
    void BuildSpectrum(CPartitioner& partitioner, std::size_t response, std::size_t partition,
                       std::span<float> table) const override;
    void GetChannelMapping(std::optional<ChannelMask> streamMask, std::span<int> mapping) const override;
    void GetFilter(const SphericalCoord& direction, std::span<const int> mapping,
                   std::span<OutputList> lists) const override;

private:
    CFreqWinSphericalBase(const CIRSphericalBase& source, const CreationParameters& parameters)
        : m_source(source), m_parameters(parameters)
    {}

    Result Initialize() const;

    std::size_t SpectrumLength() const { return kSpectrumWidth * m_parameters.specs.nBlockFrames; }

    const CIRSphericalBase& m_source;
    CreationParameters m_parameters;
};

} // namespace OrvaneXPE2::FreqWin3DBase
