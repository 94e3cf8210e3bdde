/*
 * Turns the level of a block into a smoothed gain and keeps that gain under a ceiling. Follow and
 * Limit carry state over to their next call, so each is due once a block, whereas UnderCeiling
 * changes nothing.
 */
#include "engine/processors/dynamics/dynamics.h"

#include "engine/framework/period.h"

#include <algorithm>

namespace OrvaneXPE2::SBP {

Result DynamicsSettings::Validate(std::string_view context) const
{
    RETURN_IF_FAILED(curve.Validate(context));
    // Written as a negation so that a NaN fails too.
    if (!(gate.fAttack >= 0 && gate.fRelease >= 0))
        return ReportError(context, Result::InvalidParameter, u"Invalid Noise Gate settings");
    if (!(limiter.fLinLevel >= 0))
        return ReportError(context, Result::InvalidParameter, u"Invalid Limiter settings");
    return Result::Ok;
}

void CDynamics::Configure(const DynamicsSettings& settings, const SBPAudioSpecs& specs)
{
    m_curve = CCompressorCurve(settings.curve, specs);
    m_gateThresholdDb = settings.gate.fThresholddB;
    m_gateOpen = {1, ComputeTimeConstantCoef(settings.gate.fAttack, specs)};
    m_gateClosed = {TargetGain(settings.gate.fAttndB), ComputeTimeConstantCoef(settings.gate.fRelease, specs)};
    m_ceiling = settings.limiter.fLinLevel;
    ReleasePeak();
}

float CDynamics::Follow(float levelDb)
{
    // A threshold of 0 turns the gate off. A closed gate takes the place of the curve.
    const bool closed = m_gateThresholdDb != 0 && levelDb < m_gateThresholdDb;
    const GainStep step = closed ? m_gateClosed : m_curve.IsFlat() ? m_gateOpen : m_curve.StepAt(levelDb);
    m_gain = step.From(m_gain);
    return m_gain;
}

float CDynamics::Limit(float gain, float peak)
{
    // With a ceiling of 1, peaks of 0.5, 2 and 0.5 in a row bring a gain of 1 to 1, 0.5 and 0.5.
    const float held = std::exchange(m_heldPeak, peak);
    return UnderCeiling(UsableGain(gain), std::max(peak, held));
}

float CDynamics::UnderCeiling(float gain, float peak) const
{
    // The product of two floats is exact as a double.
    const auto exceeds = [&](float candidate) { return double{peak} * std::abs(candidate) > m_ceiling; };
    if (m_ceiling == 0 || !exceeds(gain))
        return gain;
    const float limited = std::copysign(m_ceiling / peak, gain);
    // The division may have rounded up; the next float towards 0 makes up for it.
    return exceeds(limited) ? std::nextafter(limited, 0.0f) : limited;
}

} // namespace OrvaneXPE2::SBP
