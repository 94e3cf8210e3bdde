// Fourier transforms in double precision, for the answers that spectral code is tested against.
#pragma once

#include <algorithm>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

namespace Testing {

using Complexes = std::vector<std::complex<double>>;

/// The DFT in double precision: by its defining sum for short and odd lengths, by halves for the rest.
class CReferenceDft {
public:
    explicit CReferenceDft(std::size_t size) : m_roots(size)
    {
        for (std::size_t k = 0; k < size; ++k)
            m_roots[k] = std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size));
    }

    Complexes operator()(const Complexes& in) const
    {
        Complexes out(in.size());
        Transform(in.data(), 1, out);
        return out;
    }

    Complexes Inverse(Complexes bins) const
    {
        std::reverse(bins.begin() + 1, bins.end());
        for (std::complex<double>& bin : bins)
            bin /= static_cast<double>(bins.size());
        return (*this)(bins);
    }

private:
    void Transform(const std::complex<double>* in, std::size_t step, std::span<std::complex<double>> out) const
    {
        const std::size_t n = out.size(), half = n / 2;
        if (n % 2 != 0) {
            for (std::size_t k = 0; k < n; ++k) {
                for (std::size_t i = 0; i < n; ++i)
                    out[k] += in[i * step] * m_roots[i * k % n * step];
            }
            return;
        }
        Transform(in, 2 * step, out.first(half));
        Transform(in + step, 2 * step, out.last(half));
        for (std::size_t k = 0; k < half; ++k) {
            const std::complex<double> odd = out[half + k] * m_roots[k * step];
            out[half + k] = out[k] - odd;
            out[k] += odd;
        }
    }

    Complexes m_roots;
};

/// The positive frequencies of `values`, doubled. The imaginary part is the Hilbert transform.
inline Complexes AnalyticSignal(const Complexes& values)
{
    const CReferenceDft dft(values.size());
    Complexes bins = dft(values);
    for (std::size_t k = 1; k < bins.size(); ++k)
        bins[k] *= 2 * k < bins.size() ? 2 : 2 * k == bins.size() ? 1 : 0;
    return dft.Inverse(bins);
}

/// The real signal that has these bins, from 0 Hz to half the rate.
inline std::vector<double> RealInverse(Complexes bins)
{
    for (std::size_t k = bins.size() - 2; k > 0; --k)
        bins.push_back(std::conj(bins[k]));
    std::vector<double> samples;
    for (const std::complex<double> sample : CReferenceDft(bins.size()).Inverse(bins))
        samples.push_back(sample.real());
    return samples;
}

inline double SineWindow(std::size_t index, std::size_t length)
{
    return std::sin(std::numbers::pi * static_cast<double>(index) / static_cast<double>(length));
}

/// For each block, the `blockFrames` + 1 bins of it and the block before, under a sine window.
inline std::vector<Complexes> ShortTimeSpectra(std::span<const float> signal, std::size_t blockFrames)
{
    const CReferenceDft dft(2 * blockFrames);
    std::vector<Complexes> spectra;
    for (std::size_t start = 0; start + blockFrames <= signal.size(); start += blockFrames) {
        Complexes frame(2 * blockFrames);
        for (std::size_t i = start == 0 ? blockFrames : 0; i < frame.size(); ++i)
            frame[i] = signal[start + i - blockFrames] * SineWindow(i, frame.size());
        spectra.emplace_back(dft(frame)).resize(blockFrames + 1);
    }
    return spectra;
}

/// The way back, as an engine gives it: a block late for the overlap, and another for the engine's own latency.
inline std::vector<float> Resynthesized(const std::vector<Complexes>& spectra)
{
    const std::size_t blockFrames = spectra.front().size() - 1;
    std::vector<double> sum((spectra.size() + 2) * blockFrames);
    for (std::size_t block = 0; block < spectra.size(); ++block) {
        const std::vector<double> frame = RealInverse(spectra[block]);
        for (std::size_t i = 0; i < frame.size(); ++i)
            sum[(block + 1) * blockFrames + i] += frame[i] * SineWindow(i, frame.size());
    }
    sum.resize(spectra.size() * blockFrames);
    return {sum.begin(), sum.end()};
}

} // namespace Testing
