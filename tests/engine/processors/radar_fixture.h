// A 7.1 stream analysed by one of the sonic mappers, and the spectra that it sees, computed by plain Fourier sums.
#pragma once

#include "tests/engine/test_engine.h"

#include <numbers>

namespace Testing::Radar {

inline constexpr std::size_t kBlock = 64;
inline constexpr double kRate = 48000;
inline constexpr double kTurn = 2 * std::numbers::pi;
inline constexpr StreamFormat kFormat{.inputs = 0x63F, .blockFrames = kBlock};

enum EPort : std::size_t { FrontLeft, FrontRight, Centre, LowFrequency, BackLeft, BackRight, SideLeft, SideRight };
inline constexpr std::array<double, 8> kPortDegrees = {30, 330, 0, 0, 150, 210, 90, 270};

/// The analyser, called "unit", between windowed transforms.
inline OrvaneXPE2::CDeclaratorBuilder Graph(OrvaneXPE2::EProcessorKind kind, const void* statics)
{
    using namespace OrvaneXPE2;
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", EProcessorKind::ForwardWindowed);
    graph.Stage(u"unit", kFormat.inputs).Section(u"unit", kind).Unit(u"unit", ANY_INPUT, 0, statics);
    return AddUnit(graph, u"inverse", EProcessorKind::InverseWindowed);
}

inline Channels From(EPort port, const Signal& signal)
{
    Channels channels(kPortDegrees.size(), Signal(signal.size()));
    channels[port] = signal;
    return channels;
}

/// The frames that make a new engine run `blocks` blocks: it runs each when the next begins.
constexpr std::size_t FramesFor(std::size_t blocks)
{
    return blocks * kBlock + 1;
}

/// The speaker's direction, with the real axis straight ahead.
inline std::complex<double> Direction(std::size_t port)
{
    return std::polar(1.0, kPortDegrees[port] * kTurn / 360);
}

inline std::size_t NearestBar(std::complex<double> direction, std::size_t barCount)
{
    return static_cast<std::size_t>(std::lround((std::arg(direction) / kTurn + 1) * double(barCount))) % barCount;
}

/// One bin of the frame that ends with `block`.
inline std::complex<double> Bin(const Signal& signal, std::size_t block, std::size_t bin)
{
    std::complex<double> sum;
    for (std::size_t n = block == 0 ? kBlock : 0; n < 2 * kBlock; ++n) {
        const double phase = kTurn * double(n) / (2 * kBlock);
        sum += signal[block * kBlock + n - kBlock] * std::sin(phase / 2) * std::polar(1.0, -phase * double(bin));
    }
    return sum;
}

inline double Follow(double displayed, double level, double fall, double rise)
{
    return displayed > level ? std::max(displayed - fall, 0.0) : std::min(displayed + rise, level);
}

} // namespace Testing::Radar
