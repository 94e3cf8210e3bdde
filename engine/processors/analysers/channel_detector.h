// ChannelDetector watches which speakers carry sound, and reports the smallest standard layout that covers them.
#pragma once

#include "engine/framework/period.h"
#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::ChannelDetector {

/// Runs on the audio thread, in the first block of a stream and whenever the layout changes.
using FormatCallback = void (*)(void* context, ChannelMask layout);

struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    FormatCallback formatCallback = nullptr; ///< optional
    SBPPeriod defaultZeroDetectionTime;
    float fZeroValue = 0; ///< the largest amplitude that counts as silence
    /// The layouts to choose from, in order of preference, in place of the standard ones. Must outlive the graph.
    const ChannelMask* pFormatTable = nullptr;
    std::uint64_t nFormatTable = 0;

    Result Validate(const SBPAudioSpecs& specs) const;
};

struct UserSettings {
    SBPPeriod zeroDetectionTime;          ///< the silence after which a speaker counts as absent
    DescribedChannelMask chCurrentFormat; ///< the writer's own; the processor does not use it

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::ChannelDetector
