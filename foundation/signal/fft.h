// Fast Fourier transforms of 2^order points. The objects hold only tables, so threads may share one; each call takes
// `WorkSize()` floats of scratch from its caller. Outputs may be the inputs. Aligned arrays are faster, not required.
#pragma once

#include "foundation/aligned_buffer.h"

#include <span>

namespace SignalPrimitives {

inline constexpr unsigned kMinFftOrder = 2;
inline constexpr unsigned kMaxFftOrder = 18;

/// Between `Size()` samples and their spectrum in the packed layout (see spectrum.h).
class CRealFft {
public:
    explicit CRealFft(unsigned order);

    std::size_t Size() const { return m_size; }
    std::size_t WorkSize() const { return m_size; }

    void Forward(std::span<const float> in, std::span<float> out, std::span<float> work) const;
    /// Scaled by 1 / `Size()`.
    void Inverse(std::span<const float> in, std::span<float> out, std::span<float> work) const;

private:
    std::size_t m_size;
    Common::AlignedVector<float> m_twiddles;
    Common::AlignedVector<float> m_splitFactors;
};

/// On complex values whose real and imaginary parts lie in separate arrays.
class CComplexFft {
public:
    explicit CComplexFft(unsigned order);

    std::size_t Size() const { return m_size; }
    std::size_t WorkSize() const { return 4 * m_size; }

    void Forward(std::span<const float> inRe, std::span<const float> inIm, std::span<float> outRe,
                 std::span<float> outIm, std::span<float> work) const;
    /// Scaled by 1 / `Size()`.
    void Inverse(std::span<const float> inRe, std::span<const float> inIm, std::span<float> outRe,
                 std::span<float> outIm, std::span<float> work) const;

private:
    std::size_t m_size;
    Common::AlignedVector<float> m_twiddles;
};

} // namespace SignalPrimitives
