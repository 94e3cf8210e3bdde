/*
 * Builds the tables for power-of-two FFTs and chooses how each call is computed. From
 * kMinKernelFftSize complex points up the kernels do the work; shorter transforms are summed bin
 * by bin. The constructors and the transforms make the same size test, and it decides what
 * m_twiddles holds, so the tests must change together. A real transform counts as one of half as
 * many complex points, whose spectrum the split factors convert.
 */
#include "foundation/signal/fft.h"

#include "foundation/signal/kernels/kernel_table.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <complex>
#include <numbers>

namespace SignalPrimitives {
namespace {

using Common::AlignedVector;

/// The powers of e^(-2 pi j / n), each the product of two from short tables: sines are slow to compute.
class CUnitRoots {
public:
    // Requires n to be a power of two. For n = 1024 both tables get 32 entries, and power 70 is
    // m_coarse[2] * m_fine[6], as 70 = 2 * 32 + 6. Powers must stay below n.
    explicit CUnitRoots(std::size_t n) : m_fineBits(std::countr_zero(n) / 2)
    {
        const double step = -2 * std::numbers::pi / static_cast<double>(n);
        m_fine.resize(std::size_t{1} << m_fineBits);
        m_coarse.resize(n >> m_fineBits);
        for (std::size_t i = 0; i < m_fine.size(); ++i)
            m_fine[i] = std::polar(1.0, step * static_cast<double>(i));
        for (std::size_t i = 0; i < m_coarse.size(); ++i)
            m_coarse[i] = std::polar(1.0, step * static_cast<double>(i << m_fineBits));
    }

    std::complex<double> operator[](std::size_t power) const
    {
        return m_coarse[power >> m_fineBits] * m_fine[power & (m_fine.size() - 1)];
    }

private:
    int m_fineBits;
    std::vector<std::complex<double>> m_fine;
    std::vector<std::complex<double>> m_coarse;
};

void Append(AlignedVector<float>& table, std::complex<double> value)
{
    table.push_back(static_cast<float>(value.real()));
    table.push_back(static_cast<float>(value.imag()));
}

/// The twiddles of a complex transform, pass by pass in the order of their use.
AlignedVector<float> MakeTwiddles(std::size_t size)
{
    const CUnitRoots roots(size);
    AlignedVector<float> table;
    // A pass over `length` points adds length - length / radix complex values. These differences
    // telescope to fewer than `size` in total, so the table never has to grow.
    table.reserve(2 * size);

    // The first pass takes them for eight butterflies at once: eight real parts, then eight imaginary ones.
    table.resize(2 * 7 * (size / 8));
    for (std::size_t p = 0; p < size / 8; ++p) {
        for (std::size_t k = 1; k < 8; ++k) {
            // Eight consecutive p share a block of 7 rows of 16 floats; k picks the row and p % 8
            // the lane. For p = 10 and k = 3 the real part lands at (7 + 2) * 16 + 2 = 146 and the
            // imaginary one at 154, where FirstPass looks for them.
            const std::size_t at = (p / 8 * 7 + k - 1) * 16 + p % 8;
            const std::complex<float> root(roots[p * k]);
            table[at] = root.real();
            table[at + 8] = root.imag();
        }
    }
    // Must go through the same lengths as the loop in the kernels' Transform, which steps through
    // this table without any index. The entries for p = 0 are all 1 and MiddlePass skips them, but
    // they keep its steps even. The last pass, of length 8 or 4, needs no twiddles.
    for (std::size_t length = size / 8; length > 8; length /= FftRadix(length)) {
        for (std::size_t p = 0; p < length / FftRadix(length); ++p) {
            for (std::size_t k = 1; k < FftRadix(length); ++k)
                Append(table, roots[p * k * (size / length)]);
        }
    }
    return table;
}

/// (1 - j w^k) / 2 for the bins 1 to n/4 of a real transform.
AlignedVector<float> MakeSplitFactors(std::size_t size)
{
    const CUnitRoots roots(size);
    AlignedVector<float> table;
    table.reserve(size / 2);
    for (std::size_t k = 1; k <= size / 4; ++k) {
        const std::complex<double> root = roots[k];
        // With w = a + jb, -jw is b - ja. At k = n/4 the root is -j and the factor 0, which leaves
        // that bin as the conjugate of its input.
        Append(table, {(1 + root.imag()) / 2, -root.real() / 2});
    }
    return table;
}

// Transforms too short for the kernels are summed directly, from a table of all the roots.

using ShortArray = std::array<std::complex<double>, kMinKernelFftSize>;

AlignedVector<float> MakeRoots(std::size_t size)
{
    const CUnitRoots roots(size);
    AlignedVector<float> table;
    for (std::size_t k = 0; k < size; ++k)
        Append(table, roots[k]);
    return table;
}

// The length of `roots` sets the number of terms, so entries of `values` beyond it are not read.
// Summing in double keeps rounding errors from building up.
std::complex<float> DirectBin(const ShortArray& values, std::span<const float> roots, std::size_t bin)
{
    std::complex<double> sum;
    for (std::size_t i = 0; i < roots.size() / 2; ++i) {
        // Powers of a root repeat after `size`, and each takes two floats, so the mask is 2 * size
        // - 1. For size 8, i = 3 and bin = 5 this is 30 & 15 = 14, the pair of root 7 = 15 mod 8.
        const std::size_t at = 2 * i * bin & (roots.size() - 1);
        sum += values[i] * std::complex<double>(roots[at], roots[at + 1]);
    }
    return std::complex<float>(sum);
}

} // namespace

CRealFft::CRealFft(unsigned order) : m_size(std::size_t{1} << order)
{
    if (m_size / 2 < kMinKernelFftSize) {
        m_twiddles = MakeRoots(m_size);
    } else {
        m_twiddles = MakeTwiddles(m_size / 2);
        m_splitFactors = MakeSplitFactors(m_size);
    }
}

void CRealFft::Forward(std::span<const float> in, std::span<float> out, std::span<float> work) const
{
    const std::size_t half = m_size / 2;
    if (half >= kMinKernelFftSize) {
        Kernels().realForward({half, m_twiddles.data(), m_splitFactors.data()}, Front(in, m_size), Front(out, m_size),
                              Front(work, WorkSize()));
        return;
    }
    // The copy is complete before the first write, which lets `out` be `in`.
    ShortArray samples;
    std::copy_n(in.begin(), m_size, samples.begin());
    for (std::size_t k = 0; k < half; ++k) {
        const std::complex<float> bin = DirectBin(samples, m_twiddles, k);
        out[2 * k] = bin.real();
        out[2 * k + 1] = bin.imag();
    }
    // Bins 0 and n/2 of real samples are both real, so the second is kept in the unused imaginary
    // slot of the first. The loop has written that slot, so this must come after it.
    out[1] = DirectBin(samples, m_twiddles, half).real();
}

void CRealFft::Inverse(std::span<const float> in, std::span<float> out, std::span<float> work) const
{
    const std::size_t half = m_size / 2;
    if (half >= kMinKernelFftSize) {
        Kernels().realInverse({half, m_twiddles.data(), m_splitFactors.data()}, Front(in, m_size), Front(out, m_size),
                              Front(work, WorkSize()));
        return;
    }
    // Each bin stands in for its mirror image too, whose share of the real part is the same.
    ShortArray conjugates;
    // These two bins have no separate mirror image and count once. The entries above `half` keep
    // the zero that std::complex starts with, since DirectBin sums over all m_size of them.
    conjugates[0] = in[0];
    conjugates[half] = in[1];
    for (std::size_t k = 1; k < half; ++k)
        conjugates[k] = {2.0 * in[2 * k], -2.0 * in[2 * k + 1]};
    // The table holds forward roots only. Conjugating the spectrum instead of the roots conjugates
    // the sum, which leaves its real part unchanged.
    for (std::size_t i = 0; i < m_size; ++i)
        out[i] = DirectBin(conjugates, m_twiddles, i).real() / static_cast<float>(m_size);
}

// The table's initializer reads m_size, which must therefore stay declared before it.
CComplexFft::CComplexFft(unsigned order)
    : m_size(std::size_t{1} << order), m_twiddles(m_size < kMinKernelFftSize ? MakeRoots(m_size) : MakeTwiddles(m_size))
{}

void CComplexFft::Forward(std::span<const float> inRe, std::span<const float> inIm, std::span<float> outRe,
                          std::span<float> outIm, std::span<float> work) const
{
    if (m_size >= kMinKernelFftSize) {
        Kernels().complexForward({m_size, m_twiddles.data(), nullptr}, Front(inRe, m_size), Front(inIm, m_size),
                                 Front(outRe, m_size), Front(outIm, m_size), Front(work, WorkSize()));
        return;
    }
    ShortArray values;
    for (std::size_t i = 0; i < m_size; ++i)
        values[i] = {inRe[i], inIm[i]};
    for (std::size_t k = 0; k < m_size; ++k) {
        const std::complex<float> bin = DirectBin(values, m_twiddles, k);
        outRe[k] = bin.real();
        outIm[k] = bin.imag();
    }
}

// Exchanging the parts of z gives j * conj(z). Done before and after the forward transform, the
// factors of j cancel and the two conjugations turn the exponent's sign.
void CComplexFft::Inverse(std::span<const float> inRe, std::span<const float> inIm, std::span<float> outRe,
                          std::span<float> outIm, std::span<float> work) const
{
    // Exchanging the two parts on both sides reverses the direction of a transform.
    Forward(inIm, inRe, outIm, outRe, work);
    for (const std::span<float> values : {outRe.first(m_size), outIm.first(m_size)})
        Scale(values, 1 / static_cast<float>(m_size), values);
}

} // namespace SignalPrimitives
