// The upmixers create channels that a stream does not carry, working on spectra. UpMix8FromAny makes 7.1 of one, two,
// four, six or eight channels; UpMix3From2 splits a stereo pair into left, right and centre.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP {

namespace UpMix8FromAny {

/// These shape the upmix of stereo only.
struct UserSettings {
    float fAmbientExtractFactor = 1;         ///< how much of the ambience moves to the surrounds, 0 to 1
    float fAmbientSmoothTime = 0.05f;        ///< seconds
    float fCenterSmoothTime = 0.05f;         ///< seconds
    std::uint32_t uLowFreqExtractFreq = 125; ///< Hz, up to which the centre goes to the subwoofer

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace UpMix8FromAny

namespace UpMix3From2 {

/// Optional.
struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    bool bCenterFirst = false; ///< the centre is the first output rather than the last
};

const ASignalBlockProcessor& GetProcessor();

} // namespace UpMix3From2

} // namespace OrvaneXPE2::SBP
