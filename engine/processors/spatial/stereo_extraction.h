// Takes a stereo pair apart, bin by bin of its packed spectra: what both sides share is the centre, and what they
// hold at equal strength beyond that is ambience.
#pragma once

#include "foundation/aligned_buffer.h"

#include <span>

namespace OrvaneXPE2::SBP {

template <class Float>
struct StereoSpectraT {
    std::span<Float> left;
    std::span<Float> right;
};

using StereoSpectra = StereoSpectraT<float>;

class CCenterExtractor {
public:
    /// Where the side outweighs the mid, the centre's gain turns negative unless `minGain` stops it.
    CCenterExtractor(std::size_t spectrumLength, float minGain);

    void SetSmoothing(float coef) { m_coef = coef; }
    void Clear();

    /// Gives the centre, and the `rest` of each side without it. No output may be an input.
    void Extract(StereoSpectraT<const float> input, std::span<float> center, StereoSpectra rest);

private:
    float m_minGain;
    float m_coef = 1;
    Common::AlignedVector<float> m_midPower;
    Common::AlignedVector<float> m_sidePower;
};

class CAmbienceExtractor {
public:
    explicit CAmbienceExtractor(std::size_t spectrumLength);

    void SetSmoothing(float coef) { m_coef = coef; }
    void SetFactor(float factor) { m_factor = factor; }

    /// Moves the ambience out of `fronts`.
    void Extract(StereoSpectra fronts, StereoSpectra ambience);

private:
    float m_coef = 1;
    float m_factor = 1;
    Common::AlignedVector<float> m_sumPower;
    Common::AlignedVector<float> m_differencePower;
};

/// Moves the bins up to and including `lastBin` from `spectrum` to `low`, whose other bins become 0.
void SplitLowBins(std::span<float> spectrum, std::size_t lastBin, std::span<float> low);

} // namespace OrvaneXPE2::SBP
