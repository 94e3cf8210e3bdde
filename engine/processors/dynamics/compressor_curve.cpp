/*
 * Turns the level of a block into a gain to head for and the speed at which to approach it. The
 * constructor works out the coefficients and the constant step below the threshold once, and
 * StepAt then picks a step for each level.
 */
#include "engine/processors/dynamics/compressor_curve.h"

#include "engine/framework/period.h"
#include "foundation/signal/decibels.h"

#include <algorithm>

namespace OrvaneXPE2::SBP {

using namespace SignalPrimitives;

Result CurveSettings::Validate(std::string_view context) const
{
    if (fAttack >= 0 && fRelease >= 0 && fRatio >= 0)
        return Result::Ok;
    return ReportError(context, Result::InvalidParameter, u"Invalid Compressor settings");
}

float TargetGain(float gainDb)
{
    // At a ratio of 1, an infinite level gives infinity times 0, a NaN, which here means no change
    // in gain.
    return std::isnan(gainDb) ? 1 : DbToLinearFloored(std::min(gainDb, -kLevelFloorDb));
}

CCompressorCurve::CCompressorCurve(const CurveSettings& settings, const SBPAudioSpecs& specs)
    : m_settings(settings), m_attackCoef(ComputeTimeConstantCoef(settings.fAttack, specs)),
      m_belowThreshold{GainAt(settings.fThresholddB), ComputeTimeConstantCoef(settings.fRelease, specs)}
{}

GainStep CCompressorCurve::StepAt(float levelDb) const
{
    return levelDb <= m_settings.fThresholddB ? m_belowThreshold : GainStep{GainAt(levelDb), m_attackCoef};
}

float CCompressorCurve::GainAt(float levelDb) const
{
    // With a reference of -21 dB and a ratio of 0.5, a level of -9 dB gives -12 * 0.5, a gain of
    // -6 dB.
    return TargetGain((m_settings.fReferencedB - levelDb) * (1 - m_settings.fRatio));
}

float UsableGain(float gain)
{
    constexpr float kLargest = 1e30f;
    // A NaN fails the comparison and becomes 0.
    return std::abs(gain) >= kAmplitudeFloor ? std::clamp(gain, -kLargest, kLargest) : 0;
}

} // namespace OrvaneXPE2::SBP
