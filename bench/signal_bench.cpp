// Times the signal primitives on each instruction set, and ends with the real FFT's ratios to FFTW's measured plans.
#include "foundation/signal/biquad.h"
#include "foundation/signal/cpu_dispatch.h"
#include "foundation/signal/denormals.h"
#include "foundation/signal/fft.h"
#include "foundation/signal/resampler.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

using namespace SignalPrimitives;
using Buffer = Common::AlignedVector<float>;

constexpr std::size_t kBlock = 512;

Buffer Noise(std::size_t count)
{
    // The fixed seed gives the same samples on every call and in every run, so that timings can be
    // compared.
    std::minstd_rand generator(1);
    std::uniform_real_distribution<float> distribution(-1, 1);
    Buffer samples(count);
    std::ranges::generate(samples, [&] { return distribution(generator); });
    return samples;
}

/// Equally long arrays of noise.
struct Arrays {
    Arrays(std::size_t count, std::size_t length) : samples(Noise(count * length))
    {
        // All arrays share one allocation: with a length of 512, the third starts at sample 1024.
        // The pointers refer to this object's own buffer, so a copy of the object would point into
        // the original.
        for (std::size_t i = 0; i < count; ++i)
            pointers.push_back(&samples[i * length]);
    }

    Buffer samples;
    std::vector<float*> pointers;
};

/// Times `operation` on the instruction set that the first argument names.
template <class Operation>
void Measure(benchmark::State& state, Operation operation)
{
    // After SkipWithError the loop below runs no iterations, so `operation` is never called on an
    // instruction set that the processor lacks.
    if (!Intel::SelectInstructionSet(state.range(0) ? Intel::InstructionSet::Avx2 : Intel::InstructionSet::Sse2))
        state.SkipWithError("the processor lacks AVX2");
    for ([[maybe_unused]] const auto iteration : state)
        operation();
}

/// One real transform, by us and by FFTW, on the same arrays.
class CFftPair {
public:
    // A real transform of N samples has N / 2 + 1 complex bins, which take N + 2 floats: 1026 for
    // order 10. The arrays have that size because each serves as samples in one direction and as
    // bins in the other. FFTW's inverse would by default overwrite its input, which the next run
    // needs again, hence the flag to preserve it.
    explicit CFftPair(unsigned order)
        : m_fft(order), m_in(m_fft.Size() + 2), m_out(m_in.size()), m_work(m_fft.WorkSize()),
          m_forward(fftwf_plan_dft_r2c_1d(1 << order, m_in.data(), AsComplex(m_out), FFTW_MEASURE), fftwf_destroy_plan),
          m_inverse(
              fftwf_plan_dft_c2r_1d(1 << order, AsComplex(m_in), m_out.data(), FFTW_MEASURE | FFTW_PRESERVE_INPUT),
              fftwf_destroy_plan)
    {
        // Planning overwrites the arrays.
        Copy(Noise(m_in.size()), m_in);
    }

    void RunOurs(bool inverse) { inverse ? m_fft.Inverse(m_in, m_out, m_work) : m_fft.Forward(m_in, m_out, m_work); }
    void RunFftw(bool inverse) { fftwf_execute(inverse ? m_inverse.get() : m_forward.get()); }

private:
    using Plan = std::unique_ptr<fftwf_plan_s, void (*)(fftwf_plan)>;

    // FFTW's complex type is an array of two floats, so the buffer is read as pairs of real and
    // imaginary parts.
    static fftwf_complex* AsComplex(Buffer& buffer) { return reinterpret_cast<fftwf_complex*>(buffer.data()); }

    CRealFft m_fft;
    Buffer m_in, m_out, m_work;
    // The plans keep the addresses of `m_in` and `m_out`, so they are declared after them, and the
    // buffers must not be reallocated.
    Plan m_forward, m_inverse;
};

void RealFft(benchmark::State& state)
{
    const CRealFft fft(static_cast<unsigned>(state.range(1)));
    Buffer in = Noise(fft.Size()), out(fft.Size()), work(fft.WorkSize());
    Measure(state, [&] { fft.Forward(in, out, work); });
}
// The instruction set has to be the first argument, because Measure reads it from there.
BENCHMARK(RealFft)->ArgNames({"avx2", "order"})->ArgsProduct({{0, 1}, {10, 11, 12}});

void RealFftTables(benchmark::State& state)
{
    // Times the construction of the transform. Using the size of the result keeps the compiler
    // from dropping the work.
    for ([[maybe_unused]] const auto iteration : state)
        benchmark::DoNotOptimize(CRealFft(12).Size());
}
BENCHMARK(RealFftTables);

void BiQuadCascade(benchmark::State& state)
{
    const auto channelCount = static_cast<std::size_t>(state.range(1));
    CBiQuadCascade cascade(static_cast<std::size_t>(state.range(2)), channelCount);
    BiQuadTaps taps;
    Ignore(BiQuadParameters{BiQuadType::Peaking, 1000, 1, 3}.GenTaps(48000, taps));
    cascade.SetTaps(std::vector(cascade.SectionCount(), taps));
    const Arrays in(channelCount, kBlock), out(channelCount, kBlock);
    Measure(state, [&] { cascade.Process(in.pointers, out.pointers, kBlock); });
}
BENCHMARK(BiQuadCascade)->ArgNames({"avx2", "channels", "sections"})->ArgsProduct({{0, 1}, {1, 2, 8}, {1, 2, 10}});

/// One block of a two-second room, for one ear.
void Convolution(benchmark::State& state)
{
    // 2 s at 48 kHz are 96000 taps, and 96000 / 512 = 187.5, rounded up to 188 partitions. Each is
    // twice the block long.
    const Arrays inputs(188, 2 * kBlock), filters(188, 2 * kBlock);
    Buffer out(2 * kBlock);
    Measure(state, [&] { ConvolvePacked(inputs.pointers, filters.pointers, out); });
}
BENCHMARK(Convolution)->ArgName("avx2")->DenseRange(0, 1);

void FramesInAndOut(benchmark::State& state)
{
    const Arrays channels(static_cast<std::size_t>(state.range(1)), kBlock);
    Buffer frames = Noise(channels.samples.size());
    // Interleaving undoes the deinterleaving, so each iteration starts from the same frames.
    Measure(state, [&] {
        Deinterleave(frames.data(), channels.pointers, 0, kBlock);
        Interleave(channels.pointers, 0, kBlock, frames.data());
    });
}
BENCHMARK(FramesInAndOut)->ArgNames({"avx2", "channels"})->ArgsProduct({{0, 1}, {1, 2, 6, 8}});

void PowAndAtan2(benchmark::State& state)
{
    // 513 values are the bins of a 1024-point real transform. The odd count also leaves a
    // remainder after whole vectors.
    Buffer x = Noise(kBlock + 1), out(x.size());
    Measure(state, [&] {
        Pow(x, 0.3f, out);
        Atan2(out, x, out);
    });
}
BENCHMARK(PowAndAtan2)->ArgName("avx2")->DenseRange(0, 1);

/// A two-second room, from 48 kHz.
void Resampling(benchmark::State& state)
{
    // The first argument is a rate here, so this benchmark cannot go through Measure, which would
    // take it for the instruction set.
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    Buffer room = Noise(96000), out(std::size_t{2} * rate);
    for ([[maybe_unused]] const auto iteration : state)
        ResampleCurve(room, 48000, out, rate);
}
BENCHMARK(Resampling)->ArgName("rate")->Arg(44100)->Arg(176400)->Arg(192000);

template <class Operation>
double NanosecondsPerRun(Operation operation)
{
    // Many runs share one pair of clock readings, so that the cost and the resolution of the clock
    // hardly count.
    constexpr int kRuns = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < kRuns; ++run)
        operation();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

/// The two take turns and the best round of each counts, so that a busy machine favours neither.
void PrintFftRatios()
{
    // The benchmarks that ran before may have left another instruction set selected.
    Intel::Initialize();
    std::printf("\n%-16s %10s %10s %7s\n", "real FFT", "ours, ns", "FFTW, ns", "ratio");
    for (const unsigned order : {10, 11, 12}) {
        CFftPair pair(order);
        for (const bool inverse : {false, true}) {
            // The start value is a whole second per run, far above what a transform of these sizes
            // takes, so the first round replaces it.
            double ours = 1e9, fftw = 1e9;
            for (int round = 0; round < 200; ++round) {
                ours = std::min(ours, NanosecondsPerRun([&] { pair.RunOurs(inverse); }));
                fftw = std::min(fftw, NanosecondsPerRun([&] { pair.RunFftw(inverse); }));
            }
            // A ratio above 1 means that ours is slower: 3000 ns against 2400 ns gives 1.25.
            std::printf("%-7s %8u %10.0f %10.0f %7.2f\n", inverse ? "inverse" : "forward", 1u << order, ours, fftw,
                        ours / fftw);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Stays in force until `main` returns, so it covers both the benchmarks and the FFT ratios.
    const CFlushDenormals guard;
    benchmark::RunSpecifiedBenchmarks();
    PrintFftRatios();
    return 0;
}
