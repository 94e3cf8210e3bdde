// FIR filters one channel's spectra with its unit's partitioned response. The FFT units around it set the framing.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::FIR {

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::FIR
