// The numbers by which a graph names the kinds of signal block processor.
#pragma once

#include <cstdint>

namespace OrvaneXPE2 {

enum class EProcessorKind : std::uint64_t {
    PassThrough = 0,
    Mix = 1,
    Delay = 2,
    Dispatch = 3,
    ForwardPadded = 4, ///< real transforms: a zero-padded block, and overlap-add
    InversePadded = 5,
    ForwardOverlapSave = 6,
    InverseOverlapSave = 7,
    ForwardWindowed = 8, ///< a sine window both ways, and overlap-add
    InverseWindowed = 9,
    ComplexForwardPadded = 10, ///< the same framings, on pairs of channels
    ComplexInversePadded = 11,
    ComplexForwardOverlapSave = 12,
    ComplexInverseOverlapSave = 13,
    ComplexForwardWindowed = 14,
    ComplexInverseWindowed = 15,
    FIR = 16,
    BiQuad = 18,
    UpMix3From2 = 19,
    Clarity = 20,
    Compressor = 21,
    Equalizer = 22,
    VUMeter = 23,
    VirtualBassBoost = 24,
    VBBCompressor = 25,
    ClickSuppressor = 26,
    AmbientNR = 27,
    ParametricEQ = 28,
    ChannelDetector = 29,
    Dynamic3DFIR = 30,
    SonicMapper = 31,
    MBCompressor = 32,
    GainMatrix = 33,
    BeamForming = 34,
    SonicMapper2 = 35,
    UpMix8FromAny = 36,
};

/// 17 and 37 are numbers without a processor.
inline constexpr std::uint64_t kProcessorKindCount = 38;

} // namespace OrvaneXPE2
