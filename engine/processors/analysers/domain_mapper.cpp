/*
 * Turns a power spectrum into a level, a temperature and a smoothed display level for each bar.
 * Configure has to come first: it sets the number of bars, the smoothing and the weight of each
 * bin, which comes from the response of a filter cascade. Analyse then weights the powers, sums
 * them by bar and maps the sums. Temperature and display level carry over from one call to the
 * next until Configure clears them.
 */
#include "engine/processors/analysers/domain_mapper.h"

#include "foundation/signal/decibels.h"
#include "foundation/signal/vector_ops.h"

#include <cmath>
#include <limits>

namespace OrvaneXPE2::SBP::SonicMapper {
namespace {

using namespace SignalPrimitives;

constexpr float kRiseTimeSec = 0.08f;
constexpr float kSilentTemperature = 0.5f;

/// |p0 + p1/z + p2/z^2|^2 as a polynomial in lambda = 4 sin^2(w / 2), which stays exact at low frequencies.
double SquaredMagnitude(double p0, double p1, double p2, double lambda)
{
    // At lambda 0 this is (p0 + p1 + p2)^2; at 4, the top of the spectrum, it reduces to (p0 - p1
    // + p2)^2.
    const double sum = p0 + p1 + p2;
    return sum * sum - (4 * p0 * p2 + p0 * p1 + p1 * p2) * lambda + p0 * p2 * lambda * lambda;
}

/// Finite and not negative, even on a zero or a pole.
float PowerGain(std::span<const BiQuadCoef> cascade, double lambda)
{
    double gain = 1;
    for (const BiQuadCoef& c : cascade)
        gain *= SquaredMagnitude(c.b0, c.b1, c.b2, lambda) / SquaredMagnitude(c.a0, c.a1, c.a2, lambda);
    // The comparison is false for NaN, so 0 / 0 gives 0, and the minimum caps an infinite gain. An
    // empty cascade gives 1.
    return gain > 0 ? static_cast<float>(std::min<double>(gain, std::numeric_limits<float>::max())) : 0;
}

} // namespace

CDomainMapper::CDomainMapper(const SBPAudioSpecs& specs, std::size_t maxBars)
    : m_specs(specs), m_weights(specs.nBlockFrames + 1), m_bars(maxBars)
{}

void CDomainMapper::Configure(const MapperDomainConfig& config, std::size_t barCount, float intervalSec,
                              std::span<const float> squaredSines)
{
    m_bars.assign(barCount, {});
    // MapTemperature divides by this span, so the two frequencies must differ and neither may be
    // zero.
    m_logFrequencySpan = std::log(static_cast<float>(config.uHotFreq) / static_cast<float>(config.uColdFreq));
    m_temperatureCoef = ComputeTimeConstantCoef(config.fTempSmoothTime, 1 / intervalSec);

    // The steps are those of one block whatever the interval, so a longer interval slows the display.
    const float blockSec = static_cast<float>(m_specs.nBlockFrames) / static_cast<float>(m_specs.uAudioFrequency);
    m_steps = {.fall = blockSec / config.fPeakSmoothTime, .rise = blockSec / kRiseTimeSec};

    // Weights are redrawn only for a new configuration; squaredSines is not read otherwise. The
    // first call draws them, as m_config is still empty.
    if (m_config != config) {
        m_config = config;
        DrawWeights(squaredSines);
    }
}

void CDomainMapper::DrawWeights(std::span<const float> squaredSines)
{
    const MapperDomainConfig& config = *m_config;
    const std::span<const BiQuadCoef> cascade = std::span(config.biquads).first(config.nBiquads);
    // Lambda is 4 sin^2(w / 2), so squaredSines must give sin^2(w / 2) for every bin.
    for (std::size_t k = 0; k < m_weights.size(); ++k)
        m_weights[k] = PowerGain(cascade, 4.0 * squaredSines[k]);
    // The curve below is defined on the magnitude, not on the power.
    Sqrt(m_weights, m_weights);

    // The weight follows tanh(tau (2 m - 1)) from `fMinVal` at a magnitude m of 0 to 1 at 1. As a logistic function,
    // tanh(x) = 2 / (1 + e^-2x) - 1, it keeps its precision deep in the stop band.
    const double tau = std::pow(10.0, config.discrLvl / 2.0) / (2 * std::numbers::pi);
    // Foot is the logistic value at m = 0, and height stretches the rest to end at 1. At m = 0.5
    // the weight lies midway: 0.6 for an fMinVal of 0.2.
    const auto height = static_cast<float>((1 - config.fMinVal) / std::tanh(tau));
    const auto foot = static_cast<float>(1 / (1 + std::exp(2 * tau)));
    ScaleAndOffset(m_weights, static_cast<float>(-4 * tau), static_cast<float>(2 * tau), m_weights);
    Exp(m_weights, m_weights);
    for (float& weight : m_weights)
        weight = config.fMinVal + height * std::max(1 / (1 + weight) - foot, 0.0f);

    // A cascade that stops everything leaves nothing to normalise.
    const float total = 2 * static_cast<float>(m_specs.nBlockFrames) * Sum(m_weights);
    Scale(m_weights, total > kPowerFloor ? 1 / total : 0, m_weights);
}

// `bars` gives the bar of each bin, and each index must be below the configured count. Bins beyond
// its end enter no bar.
void CDomainMapper::Analyse(std::span<const float> powers, std::span<const std::uint32_t> bars, CScratch scratch)
{
    const std::span<float> weighted = scratch.Take(m_weights.size());
    const std::span<float> amplitudes = scratch.Take(m_weights.size());
    Multiply(powers, m_weights, weighted);
    Sqrt(weighted, amplitudes);

    for (BarRecord& bar : m_bars)
        bar.fPowerSum = bar.fBinAmplitudeSum = bar.fAmplitudeSum = 0;
    float bin = 0;
    for (std::size_t k = 0; k < bars.size(); ++k, ++bin) {
        BarRecord& bar = m_bars[bars[k]];
        bar.fPowerSum += weighted[k];
        // Divided by the amplitude sum, this is the mean bin: amplitudes 1 and 3 at bins 10 and 12
        // give 46 / 4 = 11.5.
        bar.fBinAmplitudeSum += bin * amplitudes[k];
        bar.fAmplitudeSum += amplitudes[k];
    }

    for (BarRecord& bar : m_bars) {
        // A silent bar has no centroid, and the logarithm of 0 would be infinite, so its
        // temperature drifts to the middle instead.
        const bool silent = bar.fPowerSum == 0;
        bar.fLevel = silent ? 0 : MapLevel(bar.fPowerSum);
        bar.fTemperature =
            std::lerp(bar.fTemperature, silent ? kSilentTemperature : MapTemperature(bar), m_temperatureCoef);
        bar.fDisplayLevel = m_steps.Follow(bar.fDisplayLevel, bar.fLevel);
    }
}

// Two straight lines that meet at fRefdB: fMindB maps to 0, fRefdB to fRefVal and fMaxdB to 1.
// With -60, -20, 0 and an fRefVal of 0.5, a power of -40 dB gives 0.5 - 20 * 0.0125 = 0.25. The
// three levels must differ, or a slope divides by zero.
float CDomainMapper::MapLevel(float power) const
{
    const MapperDomainConfig& config = *m_config;
    const float aboveKneeDb = PowerToDbFloored(power) - config.fRefdB;
    const float slope = aboveKneeDb < 0 ? config.fRefVal / (config.fRefdB - config.fMindB)
                                        : (1 - config.fRefVal) / (config.fMaxdB - config.fRefdB);
    return LimitToUnit(config.fRefVal + slope * aboveKneeDb);
}

float CDomainMapper::MapTemperature(const BarRecord& bar) const
{
    const float binHz = static_cast<float>(m_specs.uAudioFrequency) / static_cast<float>(2 * m_specs.nBlockFrames);
    const float centroidHz = binHz * bar.fBinAmplitudeSum / (kPowerFloor + bar.fAmplitudeSum);
    // The scale is logarithmic: between 100 Hz cold and 10000 Hz hot, a centroid of 1000 Hz gives
    // 0.5.
    return LimitToUnit(std::log(centroidHz / static_cast<float>(m_config->uColdFreq)) / m_logFrequencySpan);
}

} // namespace OrvaneXPE2::SBP::SonicMapper
