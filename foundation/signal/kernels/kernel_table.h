// The inner loops of the signal primitives, as one table of functions for each instruction set.
#pragma once

#include "foundation/signal/spectrum.h"

#include <cstddef>
#include <span>

namespace SignalPrimitives {

/// The FFT kernels need this many complex points to fill their vectors.
inline constexpr std::size_t kMinKernelFftSize = 64;

/// The radix, 8 or 4, of an FFT's later passes, by the length of the transforms that are left to do.
[[gnu::always_inline]] constexpr std::size_t FftRadix(std::size_t length)
{
    return length == 16 || length == 4 ? 4 : 8;
}

/// A row holds one value for each channel of a bi-quad cascade, and is padded to a multiple of the widest vector.
inline constexpr std::size_t kBiQuadRowStep = 4;
inline constexpr std::size_t kBiQuadTapRows = 5;   ///< per section: b0, b1, b2, -a1, -a2, over a0
inline constexpr std::size_t kBiQuadDelayRows = 4; ///< per section: the last two inputs, the last two outputs

struct BiQuadRows {
    const double* taps;
    double* delays;
    std::size_t rowLength;
    std::size_t sectionCount;
};

/// With `size` the number of complex points, and the tables as fft.cpp lays them out.
struct FftPlan {
    std::size_t size;
    const float* twiddles;
    const float* splitFactors;
};

struct KernelTable {
    using Size = std::size_t;
    using Unary = void(const float* in, float* out, Size count);
    using Binary = void(const float* a, const float* b, float* out, Size count);
    using Reduction = float(const float* in, Size count);
    using RealFft = void(const FftPlan& plan, const float* in, float* out, float* work);
    using Convolution = void(const float* const* inputs, const float* const* filters, Size partitionCount,
                             bool accumulate, float* const* outputs, Size count);

    Unary* copy;
    Binary* add;
    Binary* subtract;
    Binary* multiply;
    Binary* divide;
    Binary* min;
    Binary* multiplyAdd;
    Binary* magnitude;
    Unary* sqrt;
    void (*scale)(const float* in, float gain, float* out, Size count);
    void (*scaleAndOffset)(const float* in, float gain, float offset, float* out, Size count);
    void (*weightedSum)(const float* a, float gainA, const float* b, float gainB, float* out, Size count);
    void (*polynomial)(const float* in, const float* coefficients, Size termCount, float* out, Size count);
    void (*clamp)(const float* in, float low, float high, float* out, Size count);
    void (*addScaled)(const float* in, float gain, float* accumulator, Size count);
    void (*smooth)(const float* in, float coef, float* state, Size count);
    Reduction* sum;
    Reduction* sumOfSquares;
    Reduction* maxAbs;
    float (*windowedEnergy)(const float* in, const float* window, Size count);

    Unary* log;
    Unary* exp;
    Unary* sin;
    Binary* atan2;

    void (*deinterleave)(const float* frames, float* const* channels, Size channelCount, Size offset, Size count);
    void (*interleave)(const float* const* channels, Size channelCount, Size offset, Size count, float* frames);

    Convolution* convolvePacked;
    Convolution* convolveAhead; ///< `kBlocksAhead` outputs
    Unary* powerSpectrum;
    void (*expandGains)(float* gains, Size count);

    RealFft* realForward;
    RealFft* realInverse;
    void (*complexForward)(const FftPlan& plan, const float* inRe, const float* inIm, float* outRe, float* outIm,
                           float* work);

    void (*runBiQuads)(const BiQuadRows& rows, const float* const* inputs, float* const* outputs, Size channelCount,
                       Size count);
};

namespace Sse2 {
extern const KernelTable kKernels;
}
namespace Avx2 {
extern const KernelTable kKernels;
}

/// The table of the instruction set in use.
const KernelTable& Kernels();

/// The pointer through which a kernel reaches `count` values. Checked builds stop here if there are fewer.
template <class T>
T* Front(std::span<T> values, std::size_t count)
{
    return values.first(count).data();
}

} // namespace SignalPrimitives
