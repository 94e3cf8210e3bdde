// The gain of the wideband compressors, block by block: noise gate, compressor curve, smoothing and peak limiter.
#pragma once

#include "engine/processors/dynamics/compressor.h"

namespace OrvaneXPE2::SBP {

/// The kinds built on these dynamics. Their gain follows new settings by its own attack and release, and a lower
/// ceiling holds at once: they fade settings themselves.
inline constexpr ProcessorProperties kDynamicsProperties{.appliesGain = true,
                                                         .input = kSig_Wave,
                                                         .output = kSig_Wave,
                                                         .canBypass = true,
                                                         .fadesBypass = true,
                                                         .fadesSettings = true};

struct DynamicsSettings {
    CurveSettings curve;
    Compressor::NoiseGateSettings gate;
    Compressor::LimiterSettings limiter;

    Result Validate(std::string_view context) const;
};

template <class Gate>
Common::CTypeInfo DescribeGate(Common::Tag<Gate> tag, const char16_t* name)
{
    return DescribeClass(tag, name,
                         {{u"fThresholddB", &Gate::fThresholddB},
                          {u"fAttack", &Gate::fAttack},
                          {u"fRelease", &Gate::fRelease},
                          {u"fAttndB", &Gate::fAttndB}});
}

class CDynamics {
public:
    /// Keeps the smoothed gain.
    void Configure(const DynamicsSettings& settings, const SBPAudioSpecs& specs);

    /// Moves on by a block of this level, and gives the smoothed gain.
    float Follow(float levelDb);

    /// Lowers `gain` until `peak` and the peak of the call before both stay under the ceiling.
    float Limit(float gain, float peak);

    /// The same for `peak` alone. No rounding takes its product with the result over the ceiling.
    float UnderCeiling(float gain, float peak) const;

    /// Forgets the peak that `Limit` holds.
    void ReleasePeak() { m_heldPeak = 0; }

private:
    CCompressorCurve m_curve;
    float m_gateThresholdDb = 0;
    GainStep m_gateOpen;
    GainStep m_gateClosed;
    float m_ceiling = 0;

    float m_gain = 1;
    float m_heldPeak = 0;
};

} // namespace OrvaneXPE2::SBP
