// Equalizer is a graphic equaliser with bands an octave apart: a low shelf, peaks, and a high shelf.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::Equalizer {

inline constexpr std::size_t kMaxBands = 32;

/// Optional.
struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    std::uint64_t nMaxBands = 8;
};

struct UserSettings {
    std::uint32_t uMinFreq = 125;   ///< Hz, of the first band
    std::uint32_t uMaxFreq = 20000; ///< Hz; every band lies below this and below half the rate
    std::array<float, kMaxBands> afDBGain{};

    std::size_t GetNumBands(const SBPLayoutHead& head) const;
    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::Equalizer
