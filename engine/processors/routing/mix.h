// Mix sums all its inputs into one output, and Dispatch copies one input to all its outputs. Either may scale by the
// number of channels on its wide side.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP {

enum class ENormalization : std::uint32_t { None, BySquareRoot, ByCount };

/// Optional.
struct NormalizationSettings {
    std::uint64_t nSize = sizeof(NormalizationSettings);
    ENormalization eNormalization = ENormalization::None;
};

namespace Mix {
using StaticSettings = NormalizationSettings;
const ASignalBlockProcessor& GetProcessor();
} // namespace Mix

namespace Dispatch {
using StaticSettings = NormalizationSettings;
const ASignalBlockProcessor& GetProcessor();
} // namespace Dispatch

} // namespace OrvaneXPE2::SBP
