#include "foundation/signal/hilbert.h"

#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace SignalPrimitives {
namespace {

/// The transform is a circular convolution of `length` values. An FFT that holds every lag of it, from 1 - length to
/// length - 1, computes that whatever the length is.
unsigned OrderFor(std::size_t length)
{
    return std::max(kMinFftOrder, static_cast<unsigned>(std::bit_width(2 * length - 2)));
}

/// The inverse DFT of -j sgn(k), in closed form.
double ImpulseResponse(std::size_t lag, std::size_t length)
{
    const auto n = static_cast<double>(length);
    const double angle = std::numbers::pi * static_cast<double>(lag) / n;
    const bool oddLag = lag % 2 != 0;
    if (length % 2 == 0)
        return oddLag ? 2 / (n * std::tan(angle)) : 0;
    return oddLag ? 1 / (n * std::tan(angle / 2)) : -std::tan(angle / 2) / n;
}

} // namespace

CHilbert::CHilbert(std::size_t length) : m_length(length), m_fft(OrderFor(length)), m_response(m_fft.Size())
{
    for (std::size_t lag = 1; lag < length; ++lag) {
        m_response[lag] = static_cast<float>(ImpulseResponse(lag, length));
        m_response[m_response.size() - lag] = -m_response[lag];
    }
    Common::AlignedVector<float> work(m_fft.WorkSize());
    m_fft.Forward(m_response, m_response, work);
}

void CHilbert::Transform(std::span<const float> in, std::span<float> out, std::span<float> work) const
{
    const std::span<float> frame = work.first(m_fft.Size());
    const std::span<float> fftWork = work.subspan(m_fft.Size());
    Copy(in, frame.first(m_length));
    Zero(frame.subspan(m_length));
    m_fft.Forward(frame, frame, fftWork);
    MultiplyPacked(frame, m_response, frame);
    m_fft.Inverse(frame, frame, fftWork);
    Copy(frame, out.first(m_length));
}

} // namespace SignalPrimitives
