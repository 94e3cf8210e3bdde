// SonicMapper finds the direction that each frequency comes from, and gathers the power into a ring of bars. Each of
// its mappers shows the ring for one domain of frequencies, with a level and a temperature, cold to hot, for each bar.
#pragma once

#include "engine/processors/analysers/sound_radar.h"

namespace OrvaneXPE2::SBP::SonicMapper {

struct BarRecord {
    float fPowerSum = 0;
    float fBinAmplitudeSum = 0;
    float fAmplitudeSum = 0;
    float fLevel = 0;        ///< 0..1
    float fDisplayLevel = 0; ///< follows `fLevel` at a limited speed
    float fTemperature = 0;  ///< 0..1, smoothed
};

/// The bars of each mapper, counter-clockwise from straight ahead.
using MapperResults = std::span<const std::span<const BarRecord>>;

/// Runs on the audio thread, after each analysis. The results are valid only during the call.
using NotifCallback = void (*)(void* context, MapperResults results);

struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    NotifCallback notifCallback = nullptr;
    std::uint64_t nMaxMappers = 0;
    std::uint64_t nMaxBars = 0;

    Result Validate() const;
};

/// H(z) = (b0 + b1/z + b2/z^2) / (a0 + a1/z + a2/z^2)
struct BiQuadCoef {
    double a0 = 0, a1 = 0, a2 = 0;
    double b0 = 0, b1 = 0, b2 = 0;

    Result Validate() const;
    bool operator==(const BiQuadCoef&) const = default;
};

inline constexpr std::size_t kMaxBiquads = 8;

struct MapperDomainConfig {
    std::uint64_t nBiquads = 0;
    std::array<BiQuadCoef, kMaxBiquads> biquads{}; ///< the cascade whose pass band is the domain
    std::uint32_t uColdFreq = 1000;                ///< Hz at temperature 0
    std::uint32_t uHotFreq = 4000;                 ///< Hz at temperature 1
    float fMindB = -70;                            ///< shown as 0
    float fMaxdB = 0;                              ///< shown as 1
    float fRefdB = -40;                            ///< the knee between them, shown as `fRefVal`
    float fRefVal = 0.2f;
    float fTempSmoothTime = 1;  ///< seconds
    float fPeakSmoothTime = 1;  ///< seconds for the display to fall by 1, when every block is analysed
    std::uint32_t discrLvl = 0; ///< 0 to 6: how sharply the domain ends
    float fMinVal = 0;          ///< the weight of frequencies outside it

    Result Validate() const;
    bool operator==(const MapperDomainConfig&) const = default;
};

struct UserSettings {
    ChannelAngles afChanAngles = kDefaultChannelAngles;
    SBPPeriod targetNotifInterval = SBPPeriod::Seconds(kDefaultNotifIntervalSec);
    std::vector<MapperDomainConfig> mappers = std::vector<MapperDomainConfig>(1);
    std::uint64_t nBars = kDefaultBarCount; ///< a new unit has `nMaxBars` if that is less

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<BiQuadCoef>);
Common::CTypeInfo Describe(Common::Tag<MapperDomainConfig>);
Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::SonicMapper
