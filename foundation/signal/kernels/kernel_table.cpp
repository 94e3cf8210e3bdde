// Compiled once for each instruction set.
#include "foundation/signal/kernels/kernel_table.h"

#include "foundation/signal/kernels/arithmetic.h"
#include "foundation/signal/kernels/elementary.h"
#include "foundation/signal/kernels/fft_passes.h"
#include "foundation/signal/kernels/frames.h"
#include "foundation/signal/kernels/packed.h"
#include "foundation/signal/kernels/sections.h"

namespace SignalPrimitives::KERNEL_SET {

// Each entry binds to the kernel of this KERNEL_SET, so the name must be one of the namespaces in
// which the header declares the table. That `extern` declaration also gives the const table
// external linkage. `constinit` has it filled before any dynamic initialisation runs. Entries must
// keep the order of KernelTable's fields, and one left out would be null. `convolveAhead` reads
// `kBlocksAhead` - 1 more input pointers than it has partitions.
constinit const KernelTable kKernels = {
    .copy = MapUnary<Same>,
    .add = MapBinary<Plus>,
    .subtract = MapBinary<Minus>,
    .multiply = MapBinary<Times>,
    .divide = MapBinary<Over>,
    .min = MapBinary<Smaller>,
    .multiplyAdd = MultiplyAdd,
    .magnitude = MapBinary<Hypotenuse>,
    .sqrt = MapUnary<SquareRoot>,
    .scale = Scale,
    .scaleAndOffset = ScaleAndOffset,
    .weightedSum = WeightedSum,
    .polynomial = Polynomial,
    .clamp = Clamp,
    .addScaled = AddScaled,
    .smooth = Smooth,
    .sum = Sum,
    .sumOfSquares = SumOfSquares,
    .maxAbs = MaxAbs,
    .windowedEnergy = WindowedEnergy,
    .log = MapUnary<Log>,
    .exp = MapUnary<Exp>,
    .sin = MapUnary<Sin>,
    .atan2 = MapBinary<Atan2>,
    .deinterleave = Deinterleave,
    .interleave = Interleave,
    .convolvePacked = ConvolvePacked<1>,
    .convolveAhead = ConvolvePacked<kBlocksAhead>,
    .powerSpectrum = PowerSpectrum,
    .expandGains = ExpandGains,
    .realForward = RealForward,
    .realInverse = RealInverse,
    .complexForward = ComplexForward,
    .runBiQuads = RunBiQuads,
};

} // namespace SignalPrimitives::KERNEL_SET
