// The twelve FFT kinds move between samples and the spectra of two-block frames: forward or inverse, on single
// channels or on pairs taken as complex signals, in one of three framings.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::FFT {

/// For the kinds from `ForwardPadded` to `ComplexInverseWindowed`.
const ASignalBlockProcessor& GetProcessor(EProcessorKind kind);

} // namespace OrvaneXPE2::SBP::FFT
