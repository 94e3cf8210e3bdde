// GainMatrix forms each output as a weighted sum of the inputs.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::GainMatrix {

struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    std::uint64_t nMaxInputs = 0;
    std::uint64_t nMaxOutputs = 0;
    bool bChannelIndexing = false; ///< rows and columns are speaker channels rather than ports
};

/// A new unit has the identity, of the static settings' size.
struct UserSettingsBase {
    std::uint64_t nInputs = 0;
    std::uint64_t nOutputs = 0;
    std::vector<float> afGains; ///< linear; a row of `nInputs` for each output

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettingsBase>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::GainMatrix
