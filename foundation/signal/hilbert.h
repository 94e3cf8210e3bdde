// The discrete Hilbert transform of a periodic sequence of any length: the imaginary part of its analytic signal.
#pragma once

#include "foundation/signal/fft.h"

namespace SignalPrimitives {

/// Holds only tables, like the FFTs.
class CHilbert {
public:
    /// For 1 to 2^17 values.
    explicit CHilbert(std::size_t length);

    std::size_t Size() const { return m_length; }
    std::size_t WorkSize() const { return m_fft.Size() + m_fft.WorkSize(); }

    /// Turns a cosine into a sine. `out` may be `in`.
    void Transform(std::span<const float> in, std::span<float> out, std::span<float> work) const;

private:
    std::size_t m_length;
    CRealFft m_fft;
    Common::AlignedVector<float> m_response;
};

} // namespace SignalPrimitives
