// ClickSuppressor delays its channels by a short fade length. When the engine's layout changes it fades the old signal
// out and the new one in, so that a switch of channels does not click.
#pragma once

#include "engine/framework/period.h"
#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::ClickSuppressor {

/// Optional.
struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    SBPPeriod fadePeriod = SBPPeriod::Seconds(0.005f); ///< kept within 16 to 1024 samples, and to half a block
};

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::ClickSuppressor
