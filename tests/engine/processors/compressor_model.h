// The compressors the slow way: overlapping windowed frames, in double precision.
#pragma once

#include "engine/processors/dynamics/compressor.h"
#include "tests/engine/processors/filter_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Testing::CompressorModel {

inline constexpr std::size_t kBlock = 512;
inline constexpr double kWindowEnergy = 0.75 * kBlock;

/// Noise that falls by 12 dB every eight blocks, from far above full scale to -60 dB, and then starts again.
inline Channels Staircase(std::size_t channels, std::size_t blocks)
{
    Channels signal = NoiseChannels(channels, blocks * kBlock, 4);
    for (Signal& channel : signal) {
        for (std::size_t i = 0; i < channel.size(); ++i)
            channel[i] = std::ldexp(channel[i], -2 * static_cast<int>(i / (8 * kBlock) % 7));
    }
    return signal;
}

/// The worst error of any eight blocks, so that loud passages do not hide what happens in quiet ones.
inline double WorstErrorDb(const Signal& actual, const Samples& expected)
{
    const Signal delayed = Delayed(Narrowed(expected), kBlock); // by the engine
    double worst = -300;
    for (std::size_t at = 2 * kBlock; at + 8 * kBlock <= delayed.size(); at += 8 * kBlock)
        worst = std::max(
            worst, ErrorDb(std::span(actual).subspan(at, 8 * kBlock), std::span(delayed).subspan(at, 8 * kBlock)));
    return worst;
}

/// A block with the one before it.
inline Samples Frame(const Samples& signal, std::size_t block)
{
    Samples frame(2 * kBlock);
    for (std::size_t i = block == 0 ? kBlock : 0; i < frame.size(); ++i)
        frame[i] = signal[block * kBlock + i - kBlock];
    return frame;
}

inline Samples Windowed(Samples frame)
{
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] *= std::pow(std::sin(std::numbers::pi * static_cast<double>(i) / (2 * kBlock)), 2);
    return frame;
}

inline double Energy(std::span<const double> samples)
{
    double sum = 0;
    for (const double sample : samples)
        sum += sample * sample;
    return sum;
}

inline void OverlapAdd(const Samples& frame, double gain, std::size_t block, Samples& output)
{
    const Samples windowed = Windowed(frame);
    for (std::size_t i = 0; i < frame.size() && block * kBlock + i < output.size(); ++i)
        output[block * kBlock + i] += gain * windowed[i];
}

/// The smoothed gain after one more block of mean square `power`, at 48 kHz.
inline double NextGain(double gain, double power, const OrvaneXPE2::SBP::CurveSettings& curve,
                       const OrvaneXPE2::SBP::Compressor::NoiseGateSettings& gate)
{
    const auto towards = [gain](double targetDb, double seconds) {
        const double kept = seconds > 0 ? std::exp(-3.0 * kBlock / (seconds * 48000)) : 0;
        return kept * gain + (1 - kept) * std::pow(10, targetDb / 20);
    };
    const double levelDb = 10 * std::log10(std::max(power, 0x1p-46));
    if (gate.fThresholddB != 0 && levelDb < gate.fThresholddB)
        return towards(gate.fAttndB, gate.fRelease);
    if (curve.fRatio == 1)
        return towards(0, gate.fAttack);
    if (levelDb <= curve.fThresholddB)
        return towards((curve.fReferencedB - curve.fThresholddB) * (1 - curve.fRatio), curve.fRelease);
    return towards((curve.fReferencedB - levelDb) * (1 - curve.fRatio), curve.fAttack);
}

} // namespace Testing::CompressorModel
