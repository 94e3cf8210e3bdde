/*
 * Two extractors derive a gain for each bin from a pair of packed spectra and use it to move part
 * of the signal elsewhere; a separate function cuts a spectrum in two at a bin. The gains come
 * from powers smoothed from call to call, so an extractor serves one stream, block after block.
 * What is taken out is subtracted from the sides. Output spans double as scratch, so the order of
 * the steps matters.
 */
#include "engine/processors/spatial/stereo_extraction.h"

#include "foundation/signal/decibels.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2::SBP {
namespace {

using namespace SignalPrimitives;

/// The centre plays from one speaker, at the power that it had from two.
constexpr float kHalfPowerGain = 0.70710677f;

// 512 packed values hold 257 bins, as the first and the last are real and share one pair.
constexpr std::size_t CountBins(std::size_t spectrumLength)
{
    return spectrumLength / 2 + 1;
}

void MagnitudeSpectrum(std::span<const float> spectrum, std::span<float> bins)
{
    PowerSpectrum(spectrum, bins);
    Sqrt(bins, bins);
}

} // namespace

CCenterExtractor::CCenterExtractor(std::size_t spectrumLength, float minGain)
    : m_minGain(minGain), m_midPower(CountBins(spectrumLength)), m_sidePower(CountBins(spectrumLength))
{}

void CCenterExtractor::Clear()
{
    Zero(m_midPower);
    Zero(m_sidePower);
}

void CCenterExtractor::Extract(StereoSpectraT<const float> input, std::span<float> center, StereoSpectra rest)
{
    // The outputs serve as scratch until they are due.
    const std::span<float> mid = center;
    const std::span<float> side = rest.left;
    const std::span<float> gains = rest.right;
    const std::span<float> bins = gains.first(m_midPower.size());

    Add(input.left, input.right, mid);
    Subtract(input.left, input.right, side);
    PowerSpectrum(mid, bins);
    Smooth(bins, m_coef, m_midPower);
    PowerSpectrum(side, bins);
    Smooth(bins, m_coef, m_sidePower);

    // gain = (1 - sqrt(side / mid)) / sqrt(2)
    ScaleAndOffset(m_midPower, 1, kPowerFloor, bins);
    Divide(m_sidePower, bins, bins);
    Sqrt(bins, bins);
    // Equal sides L give a mid of 2 L and no side, hence a gain of 0.707, a centre of 1.414 L and
    // a rest of 0. A bin on one side only has a mid and a side of equal power, hence a gain of 0,
    // and stays where it is.
    ScaleAndOffset(bins, -kHalfPowerGain, kHalfPowerGain, bins);
    Clamp(bins, m_minGain, kHalfPowerGain, bins);
    ExpandGainsToPerm(gains);

    // `gains` lies in `rest.right`, so the centre must be finished before the rest is written.
    Multiply(mid, gains, center);
    WeightedSum(input.left, 1, center, -kHalfPowerGain, rest.left);
    WeightedSum(input.right, 1, center, -kHalfPowerGain, rest.right);
}

CAmbienceExtractor::CAmbienceExtractor(std::size_t spectrumLength)
    : m_sumPower(CountBins(spectrumLength)), m_differencePower(CountBins(spectrumLength))
{}

void CAmbienceExtractor::Extract(StereoSpectra fronts, StereoSpectra ambience)
{
    // The outputs serve as scratch until they are due.
    const std::span<float> gains = ambience.right;
    const std::span<float> sum = ambience.left.first(m_sumPower.size());
    const std::span<float> difference = gains.first(m_sumPower.size());

    MagnitudeSpectrum(fronts.left, sum);
    MagnitudeSpectrum(fronts.right, difference);
    Subtract(difference, sum, difference);
    WeightedSum(sum, 2, difference, 1, sum); // 2 left + (right - left)
    Multiply(sum, sum, sum);
    Smooth(sum, m_coef, m_sumPower);
    Multiply(difference, difference, difference);
    Smooth(difference, m_coef, m_differencePower);

    // gain = factor * (1 - difference / sum)
    Sqrt(m_sumPower, sum);
    ScaleAndOffset(sum, 1, kPowerFloor, sum);
    Sqrt(m_differencePower, difference);
    Divide(difference, sum, difference);
    // Steady magnitudes of 3 and 1 have the difference 2 and the sum 4, so half of the factor
    // remains. Equal magnitudes give the whole factor, and a bin on one side only gives about 0.
    ScaleAndOffset(difference, -m_factor, m_factor, difference);
    ExpandGainsToPerm(gains);

    Multiply(fronts.left, gains, ambience.left);
    // This overwrites the gains, so the left side has to come first.
    Multiply(fronts.right, gains, ambience.right);
    Subtract(fronts.left, ambience.left, fronts.left);
    Subtract(fronts.right, ambience.right, fronts.right);
}

void SplitLowBins(std::span<float> spectrum, std::size_t lastBin, std::span<float> low)
{
    const std::size_t topBin = spectrum.size() / 2;
    // Of 8 values with `lastBin` 1, four move: bin 0, the top bin and the pair of bin 1. The swap
    // below then returns the top bin. The cap keeps the length within the spectrum when `lastBin`
    // is the top bin or beyond.
    const std::size_t length = 2 * std::min(lastBin + 1, topBin);
    Copy(spectrum, low.first(length));
    Zero(low.subspan(length));
    Zero(spectrum.first(length));

    // The top bin is packed beside bin 0, and went with it.
    if (lastBin < topBin)
        std::swap(spectrum[1], low[1]);
}

} // namespace OrvaneXPE2::SBP
