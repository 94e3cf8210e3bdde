// The checks and descriptions of SonicMapper2's settings.

#include "engine/processors/analysers/sonic_mapper2.h"
#include "foundation/signal/decibels.h"

namespace OrvaneXPE2::SBP::SonicMapper2 {

// nMaxBars has the same floor of 4 as RadarModeSettings::nBars, which must lie in 4..nMaxBars: a
// maximum of 3 would leave no bar count that passes.
Result StaticSettings::Validate() const
{
    return ValidateMembers("OrvaneXPE2::SBP::SonicMapper2::StaticSettings::Validate",
                           {{nMaxBars >= 4, u"nMaxBars"},
                            {nMaxCursors != 0, u"nMaxCursors"},
                            {notifCallback != nullptr, u"notifCallback"}});
}

// The three limits hold whichever eDynRangeMode is set, so Adaptive still needs an fStaticMaxdB
// above fReferencedB, and Static an fAdaptiveMaxdBRange above 20. The bounds are strict: 20 itself
// fails and 20.5 passes. The tests state what must be true, so a NaN fails them.
Result DynamicRangeSettings::Validate() const
{
    return ValidateMembers("OrvaneXPE2::SBP::SonicMapper2::DynamicRangeSettings::Validate",
                           {{fDynamicRangedB > 20, u"fDynamicRangedB"},
                            {fStaticMaxdB > fReferencedB, u"fStaticMaxdB"},
                            {fAdaptiveMaxdBRange > 20, u"fAdaptiveMaxdBRange"}});
}

// The bounds must enclose a band: 200 to 4000 passes, while 500 to 500 fails because equal bounds
// leave it empty.
Result EnhancerSettings::Validate() const
{
    if (uLoFreq >= uHiFreq)
        return ReportError("OrvaneXPE2::SBP::SonicMapper2::EnhancerSettings::Validate", Result::InvalidParameter,
                           u"Invalid frequency bounds (%u is lower than %u)", uLoFreq, uHiFreq);
    return Result::Ok;
}

// The specs are needed because targetNotifInterval is judged by its length in them. The first
// failure ends the checks and is what the caller gets: this structure's own members, then
// enhancer, then dynamicRange. Two bad groups therefore show up one at a time.
Result GlobalSettings::Validate(const SBPAudioSpecs& specs) const
{
    // A time of exactly 0 is refused, and so is a NaN, since neither is greater than 0.
    RETURN_IF_FAILED(ValidateMembers("OrvaneXPE2::SBP::SonicMapper2::GlobalSettings::Validate",
                                     {{targetNotifInterval.HasLength(specs), u"targetNotifInterval"},
                                      {fAcousticSmoothTime > 0, u"fAcousticSmoothTime"},
                                      {fVisualSmoothTime > 0, u"fVisualSmoothTime"},
                                      {fMaxPowReleaseTime > 0, u"fMaxPowReleaseTime"}}));
    RETURN_IF_FAILED(enhancer.Validate());
    return dynamicRange.Validate();
}

// The upper limit is StaticSettings::nMaxBars, so the same nBars may pass in one layout and fail
// in another: with a maximum of 24, counts of 4 to 24 pass and 25 does not.
Result RadarModeSettings::Validate(std::uint64_t maxBars) const
{
    return ValidateMembers("OrvaneXPE2::SBP::SonicMapper2::RadarModeSettings::Validate",
                           {{nBars >= 4 && nBars <= maxBars, u"nBars"},
                            {eScaling >= EScaling::Decibels, u"eScale"},
                            {eScaling <= EScaling::Power, u"eScaling"},
                            {fPeakDesSmoothTime > 0, u"fPeakDesSmoothTime"},
                            {fPeakAscSmoothTime > 0, u"fPeakAscSmoothTime"}});
}

Result CursorModeSettings::Validate() const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::SonicMapper2::CursorModeSettings::Validate";
    // An enumeration can hold a number that has no name, so the scaling is tested against both
    // ends. That relies on Decibels being the lowest value and Power the highest.
    RETURN_IF_FAILED(
        ValidateMembers(kContext, {{nCursors != 0, u"nCursors"},
                                   {eScaling >= EScaling::Decibels && eScaling <= EScaling::Power, u"eScaling"},
                                   {fAperture > SignalPrimitives::kPowerFloor, u"fAperture"}}));
    // A count of 0 has already failed above. What is left is 1, which passes, or more, such as 2,
    // which gets NotSupported: a result of its own for a count that is well formed but not
    // handled.
    return nCursors == 1 ? Result::Ok : ReportError(kContext, Result::NotSupported);
}

Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    // The static settings are fetched first because nMaxBars bounds the bar count below. Without
    // them the check ends here, before the pointer is used.
    const auto* statics = head.Static<StaticSettings>();
    if (!statics)
        return ReportMissingStaticSettings("OrvaneXPE2::SBP::SonicMapper2::UserSettings::Validate", u"SonicMapper");
    RETURN_IF_FAILED(globalSettings.Validate(head.specs));
    RETURN_IF_FAILED(radarModeSettings.Validate(statics->nMaxBars));
    return cursorModeSettings.Validate();
}

// Names are paired with values by hand. A scaling added outside Decibels..Power needs a row here
// and new bounds in the Validate methods of both mode settings.
Common::CTypeInfo Describe(Common::Tag<EScaling> tag)
{
    using enum EScaling;
    return DescribeEnum(tag, u"OrvaneXPE2::SBP::SonicMapper2::EScaling",
                        {{u"Decibels", Decibels}, {u"Amplitude", Amplitude}, {u"Power", Power}});
}

Common::CTypeInfo Describe(Common::Tag<EDynRangeMode> tag)
{
    return DescribeEnum(tag, u"OrvaneXPE2::SBP::SonicMapper2::EDynRangeMode",
                        {{u"Static", EDynRangeMode::Static}, {u"Adaptive", EDynRangeMode::Adaptive}});
}

// The strings are independent of the member pointers: renaming a member leaves its old string in
// place, and the compiler does not object.
Common::CTypeInfo Describe(Common::Tag<DynamicRangeSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper2::DynamicRangeSettings",
                         {{u"fReferencedB", &DynamicRangeSettings::fReferencedB},
                          {u"fDynamicRangedB", &DynamicRangeSettings::fDynamicRangedB},
                          {u"eDynRangeMode", &DynamicRangeSettings::eDynRangeMode},
                          {u"fStaticMaxdB", &DynamicRangeSettings::fStaticMaxdB},
                          {u"fAdaptiveMaxdBRange", &DynamicRangeSettings::fAdaptiveMaxdBRange}});
}

Common::CTypeInfo Describe(Common::Tag<EnhancerSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper2::EnhancerSettings",
                         {{u"uLoFreq", &EnhancerSettings::uLoFreq}, {u"uHiFreq", &EnhancerSettings::uHiFreq}});
}

// dynamicRange and enhancer are structures themselves. Their rows point at the whole member, and
// the overloads above list their fields.
Common::CTypeInfo Describe(Common::Tag<GlobalSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper2::GlobalSettings",
                         {{u"afChanAngles", &GlobalSettings::afChanAngles},
                          {u"targetNotifInterval", &GlobalSettings::targetNotifInterval},
                          {u"fAcousticSmoothTime", &GlobalSettings::fAcousticSmoothTime},
                          {u"fVisualSmoothTime", &GlobalSettings::fVisualSmoothTime},
                          {u"fMaxPowReleaseTime", &GlobalSettings::fMaxPowReleaseTime},
                          {u"dynamicRange", &GlobalSettings::dynamicRange},
                          {u"enhancer", &GlobalSettings::enhancer}});
}

Common::CTypeInfo Describe(Common::Tag<RadarModeSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper2::RadarModeSettings",
                         {{u"nBars", &RadarModeSettings::nBars},
                          {u"eScaling", &RadarModeSettings::eScaling},
                          {u"fPeakDesSmoothTime", &RadarModeSettings::fPeakDesSmoothTime},
                          {u"fPeakAscSmoothTime", &RadarModeSettings::fPeakAscSmoothTime}});
}

Common::CTypeInfo Describe(Common::Tag<CursorModeSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper2::CursorModeSettings",
                         {{u"nCursors", &CursorModeSettings::nCursors},
                          {u"eScaling", &CursorModeSettings::eScaling},
                          {u"fAperture", &CursorModeSettings::fAperture}});
}

// The three parts stand in the order in which UserSettings::Validate checks them.
Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper2::UserSettings",
                         {{u"globalSettings", &UserSettings::globalSettings},
                          {u"radarModeSettings", &UserSettings::radarModeSettings},
                          {u"cursorModeSettings", &UserSettings::cursorModeSettings}});
}

} // namespace OrvaneXPE2::SBP::SonicMapper2
