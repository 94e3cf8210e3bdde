// PassThrough copies each input to its output, with the unit's gain.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::PassThrough {

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::PassThrough
