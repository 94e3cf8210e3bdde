// One mapper of SonicMapper: weights a spectrum of directional power by its domain, and turns it into bars.
#pragma once

#include "engine/processors/analysers/sonic_mapper.h"

namespace OrvaneXPE2::SBP::SonicMapper {

class CDomainMapper {
public:
    CDomainMapper(const SBPAudioSpecs& specs, std::size_t maxBars);

    /// Starts again from empty bars. `squaredSines` holds sin^2(w / 2) for the frequency w of each bin.
    void Configure(const MapperDomainConfig& config, std::size_t barCount, float intervalSec,
                   std::span<const float> squaredSines);

    /// From the power of each bin and the bar that it lies in.
    void Analyse(std::span<const float> powers, std::span<const std::uint32_t> bars, CScratch scratch);

    std::span<const BarRecord> Bars() const { return m_bars; }

    /// The arrays, of a value for each bin, that `Analyse` takes.
    static constexpr std::size_t kScratchArrays = 2;

private:
    void DrawWeights(std::span<const float> squaredSines);
    float MapLevel(float power) const;
    float MapTemperature(const BarRecord& bar) const;

    SBPAudioSpecs m_specs;
    std::optional<MapperDomainConfig> m_config;
    Common::AlignedVector<float> m_weights;
    std::vector<BarRecord> m_bars;
    float m_logFrequencySpan = 0;
    float m_temperatureCoef = 0;
    DisplaySteps m_steps;
};

} // namespace OrvaneXPE2::SBP::SonicMapper
