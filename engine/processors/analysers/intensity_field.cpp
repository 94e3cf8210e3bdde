/*
 * Keeps running averages of the powers and cross-spectra of three beams, and derives from them a
 * direction vector for each bin. AddBeams takes in one block; UpdateVectors reads only the
 * averages, so it can run less often. Both use m_work as scratch under changing names, and nothing
 * in it is kept between calls.
 */
#include "engine/processors/analysers/intensity_field.h"

#include "foundation/signal/decibels.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2::SBP::SonicMapper2 {

using namespace SignalPrimitives;

CIntensityField::CIntensityField(std::size_t bins)
    : m_power(bins), m_axes{Axis(bins), Axis(bins)}, m_work{Bins(bins), Bins(bins)}
{}

void CIntensityField::AddBeams(std::span<const float> omni, std::span<const float> x, std::span<const float> y,
                               float coef)
{
    auto& [total, power] = m_work;
    PowerSpectrum(omni, total);
    for (const std::span<const float> beam : {x, y}) {
        PowerSpectrum(beam, power);
        Add(total, power, total);
    }
    // This must come before the cross-spectra, because AddCrossSpectrum overwrites m_work, which
    // total refers to.
    Smooth(total, coef, m_power);

    AddCrossSpectrum(omni, x, coef, m_axes[0]);
    AddCrossSpectrum(omni, y, coef, m_axes[1]);
}

void CIntensityField::AddCrossSpectrum(std::span<const float> omni, std::span<const float> beam, float coef, Axis& axis)
{
    auto& [active, reactive] = m_work;
    const std::size_t last = active.size() - 1;
    for (std::size_t k = 1; k < last; ++k) {
        active[k] = omni[2 * k] * beam[2 * k] + omni[2 * k + 1] * beam[2 * k + 1];
        reactive[k] = std::abs(omni[2 * k] * beam[2 * k + 1] - omni[2 * k + 1] * beam[2 * k]);
    }
    // A packed spectrum holds the real values of the first and last bins in elements 0 and 1, so
    // these have no imaginary part.
    active[0] = omni[0] * beam[0];
    active[last] = omni[1] * beam[1];
    reactive[0] = reactive[last] = 0;

    Smooth(active, coef, axis.active);
    Smooth(reactive, coef, axis.reactive);
}

void CIntensityField::UpdateVectors(std::size_t first, std::size_t end, float coef)
{
    auto& [weights, work] = m_work;
    Magnitude(m_axes[0].active, m_axes[1].active, weights);
    Magnitude(m_axes[0].reactive, m_axes[1].reactive, work);

    // A vector is no longer than the energy, and shorter by the share of that which only swings to and fro.
    for (std::size_t k = 0; k < weights.size(); ++k) {
        // One plane wave of power 1 gives beam powers that add up to 2, so half the sum equals its
        // intensity and the vector keeps its full length. The floor keeps the division finite in
        // silence.
        const float energy = (m_power[k] + kPowerFloor) / 2;
        const float intensity = weights[k];
        const float reactiveShare = std::min(work[k] / energy, 1.0f);
        const float length = std::min(intensity, energy) * (1 - reactiveShare);
        weights[k] = k >= first && k < end ? length / (intensity + kPowerFloor) : 0;
    }

    for (Axis& axis : m_axes) {
        Multiply(weights, axis.active, work);
        Smooth(work, coef, axis.vector);
    }
}

} // namespace OrvaneXPE2::SBP::SonicMapper2
