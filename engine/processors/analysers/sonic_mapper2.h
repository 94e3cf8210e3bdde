// SonicMapper2 finds where sound comes from by its intensity, and shows it twice: as a radar of bars, and as a cursor
// that points in the overall direction. Angles are in radians, counter-clockwise from straight ahead.
#pragma once

#include "engine/processors/analysers/sound_radar.h"

namespace OrvaneXPE2::SBP::SonicMapper2 {

struct BarRecord {
    float fLevel = 0;        ///< 0..1
    float fDisplayLevel = 0; ///< follows `fLevel` at a limited speed
};

struct CursorRecord {
    float fDirection = 0; ///< -pi..pi
    float fLevel = 0;     ///< 0..1
};

struct Results {
    std::span<const BarRecord> bars; ///< the first is straight ahead
    std::span<const CursorRecord> cursors;
};

/// Runs on the audio thread, after each analysis. The results are valid only during the call.
using NotifCallback = void (*)(void* context, const Results& results);

struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    NotifCallback notifCallback = nullptr;
    std::uint64_t nMaxBars = 0;
    std::uint64_t nMaxCursors = 0;

    Result Validate() const;
};

/// What a displayed level is proportional to.
enum class EScaling : std::int32_t { Decibels, Amplitude, Power };

enum class EDynRangeMode : std::int32_t { Static, Adaptive };

/// The window of levels that is shown as 0..1.
struct DynamicRangeSettings {
    float fReferencedB = 94; ///< the level of a signal 20 dB below full scale
    float fDynamicRangedB = 60;
    EDynRangeMode eDynRangeMode = EDynRangeMode::Static;
    float fStaticMaxdB = 114;
    float fAdaptiveMaxdBRange = 40; ///< how far below full scale an adaptive window's top may fall
    float fLevelOffsetdB = 0;       ///< from the overall level to an adaptive window's top

    Result Validate() const;
};

/// The band that is analysed, in Hz.
struct EnhancerSettings {
    std::uint32_t uLoFreq = 0;
    std::uint32_t uHiFreq = 24000;

    Result Validate() const;
};

/// Times are in seconds.
struct GlobalSettings {
    ChannelAngles afChanAngles = kDefaultChannelAngles;
    SBPPeriod targetNotifInterval = SBPPeriod::Seconds(kDefaultNotifIntervalSec);
    float fAcousticSmoothTime = 0.05f; ///< of the powers and cross-spectra
    float fVisualSmoothTime = 0.15f;   ///< of the directions
    float fReserved = 1;
    float fMaxPowReleaseTime = 0.4f; ///< of an adaptive window
    DynamicRangeSettings dynamicRange;
    EnhancerSettings enhancer;

    Result Validate(const SBPAudioSpecs& specs) const;
};

struct RadarModeSettings {
    std::uint64_t nBars = kDefaultBarCount;
    EScaling eScaling = EScaling::Power;
    float fPeakDesSmoothTime = 1;     ///< seconds for the display to fall by 1
    float fPeakAscSmoothTime = 0.08f; ///< and to rise by 1

    Result Validate(std::uint64_t maxBars) const;
};

struct CursorModeSettings {
    std::uint64_t nCursors = 1; ///< no more are supported
    EScaling eScaling = EScaling::Power;
    float fAperture = std::numbers::pi_v<float> / 24; ///< the level is that of the sound within this of the cursor

    Result Validate() const;
};

struct UserSettings {
    GlobalSettings globalSettings;
    RadarModeSettings radarModeSettings;
    CursorModeSettings cursorModeSettings;

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<EScaling>);
Common::CTypeInfo Describe(Common::Tag<EDynRangeMode>);
Common::CTypeInfo Describe(Common::Tag<DynamicRangeSettings>);
Common::CTypeInfo Describe(Common::Tag<EnhancerSettings>);
Common::CTypeInfo Describe(Common::Tag<GlobalSettings>);
Common::CTypeInfo Describe(Common::Tag<RadarModeSettings>);
Common::CTypeInfo Describe(Common::Tag<CursorModeSettings>);
Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::SonicMapper2
