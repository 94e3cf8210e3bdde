// Where each frequency comes from, by the sound intensity between an omnidirectional beam and two at right angles,
// after V. Pulkki, "Spatial sound reproduction with directional audio coding" (2007).
#pragma once

#include "foundation/aligned_buffer.h"

#include <array>
#include <span>

namespace OrvaneXPE2::SBP::SonicMapper2 {

class CIntensityField {
public:
    explicit CIntensityField(std::size_t bins);

    /// Smooths in one block's beams, which are packed spectra.
    void AddBeams(std::span<const float> omni, std::span<const float> x, std::span<const float> y, float coef);

    /// Moves the vectors towards the present intensity, or towards 0 outside the bins from `first` up to `end`.
    void UpdateVectors(std::size_t first, std::size_t end, float coef);

    /// For each bin a vector that points at its source, as long as its power that has a direction.
    std::span<const float> X() const { return m_axes[0].vector; }
    std::span<const float> Y() const { return m_axes[1].vector; }

private:
    using Bins = Common::AlignedVector<float>;

    struct Axis {
        explicit Axis(std::size_t bins) : active(bins), reactive(bins), vector(bins) {}

        Bins active;   ///< the real part of the cross-spectrum with the omnidirectional beam
        Bins reactive; ///< the size of its imaginary part
        Bins vector;
    };

    void AddCrossSpectrum(std::span<const float> omni, std::span<const float> beam, float coef, Axis& axis);

    Bins m_power; ///< of the three beams together
    std::array<Axis, 2> m_axes;
    std::array<Bins, 2> m_work;
};

} // namespace OrvaneXPE2::SBP::SonicMapper2
