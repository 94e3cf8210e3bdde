// The curve that every compressor follows, from the level of a block to the gain that it heads for.
#pragma once

#include "engine/framework/signal_types.h"
#include "foundation/result.h"

#include <cmath>

namespace OrvaneXPE2::SBP {

struct CurveSettings {
    float fReferencedB = -21; ///< the level at which the gain is 0 dB
    float fThresholddB = -30; ///< below it the gain stays what it is here
    float fRatio = 1;         ///< the slope of output level over input level: 0.5 is two to one
    float fAttack = 0.1f;     ///< seconds, above the threshold
    float fRelease = 0.1f;    ///< seconds, below it

    Result Validate(std::string_view context) const;
};

/// Describes a structure that adds the members in `rows` to a curve.
template <class Settings, class... Rows>
Common::CTypeInfo DescribeCurve(Common::Tag<Settings> tag, const char16_t* name, const Rows&... rows)
{
    return DescribeClass(tag, name,
                         {{u"fReferencedB", &Settings::fReferencedB},
                          {u"fThresholddB", &Settings::fThresholddB},
                          {u"fRatio", &Settings::fRatio},
                          {u"fAttack", &Settings::fAttack},
                          {u"fRelease", &Settings::fRelease},
                          {rows.first, rows.second}...});
}

/// A gain to head for, and the share of the way to go in one block.
struct GainStep {
    float target = 1;
    float coef = 1;

    float From(float gain) const { return std::lerp(gain, target, coef); }
};

/// 0 below the level floor. It is capped as far above 0 dB, so that a smoother soon recovers from any target.
float TargetGain(float gainDb);

class CCompressorCurve {
public:
    CCompressorCurve() = default;
    CCompressorCurve(const CurveSettings& settings, const SBPAudioSpecs& specs);

    /// Whether the gain is 1 at every level.
    bool IsFlat() const { return m_settings.fRatio == 1; }

    GainStep StepAt(float levelDb) const;

private:
    float GainAt(float levelDb) const;

    CurveSettings m_settings;
    float m_attackCoef = 1;
    GainStep m_belowThreshold;
};

/// A gain as it is applied: exactly 0 when it is too small to matter, and always finite.
float UsableGain(float gain);

} // namespace OrvaneXPE2::SBP
