// AmbientNR takes steady background noise out of one channel's sine-windowed spectra, and reports its level.
#pragma once

#include "engine/framework/period.h"
#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::AmbientNR {

/// Optional.
struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    std::uint64_t nMaxStatSamples = 96000; ///< a longer `statPeriod` is cut to this; counts as at least 256
};

/// Runs on the audio thread, in the first block of a stream and whenever the level has moved by the threshold.
using NoiseLevelCallback = void (*)(void* context, const float* levelDb);

/// The two times and the period take effect when the unit is next reset, all else at once.
struct UserSettings {
    float fNsyPowAvgTime = 0.1f;                  ///< seconds, smoothing the input's power
    float fSNRAvgTime = 0.1f;                     ///< seconds, smoothing the noise's power
    float fFloor = 0.01f;                         ///< the lowest power gain of a bin
    float fOverFactor = 25;                       ///< how many times the noise's power is subtracted
    float fLevel = 1;                             ///< scales the reduction in dB; 0 only measures
    SBPPeriod statPeriod = SBPPeriod::Seconds(1); ///< what lasts for this long is noise
    NoiseLevelCallback notifCallback = nullptr;
    float fNotifThreshold_dB = 3; ///< the smallest change of the noise level that is reported
    float fNoiseLeveldB = 0;      ///< written by the unit in every block

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::AmbientNR
