/*
 * Converts a period into a number of samples for a stream. ConvertPeriodToCount scales the stored
 * value by the unit's length from SamplesPer, and ToCount bounds the product; HasLength relies on
 * the same path. The smoothing coefficients at the end work from plain seconds instead.
 */
#include "engine/framework/period.h"

#include <cmath>
#include <limits>

namespace OrvaneXPE2 {
namespace {

std::int64_t SamplesPer(SBPPeriod::EUnit unit, const SBPAudioSpecs& specs)
{
    switch (unit) {
    case SBPPeriod::EUnit::Samples:
        return 1;
    case SBPPeriod::EUnit::Seconds:
        return specs.uAudioFrequency;
    case SBPPeriod::EUnit::Blocks:
        return static_cast<std::int64_t>(specs.nBlockFrames);
    }
    return 0;
}

template <class Number>
std::uint64_t ToCount(Number samples)
{
    constexpr std::uint32_t kLongest = std::numeric_limits<std::uint32_t>::max();
    // NaN fails the comparison and so ends at kLongest, as does anything at or below -1, while a
    // float of -0.5 passes and truncates to 0. As a float the limit rounds up to 2^32, and the
    // strict comparison keeps the cast in range.
    return samples > -1 && samples < static_cast<Number>(kLongest) ? static_cast<std::uint32_t>(samples) : kLongest;
}

} // namespace

bool SBPPeriod::HasLength(const SBPAudioSpecs& specs) const
{
    // ToCount turns NaN into the largest count, which is not 0, so NaN has to be ruled out
    // separately.
    const bool isNaN = eValue == EValue::Float && std::isnan(std::bit_cast<float>(value));
    return !isNaN && ConvertPeriodToCount(*this, specs) != 0;
}

Common::CTypeInfo Describe(Common::Tag<SBPPeriod::EUnit> tag)
{
    using enum SBPPeriod::EUnit;
    return DescribeEnum(tag, u"OrvaneXPE2::SBPPeriod::EUnit",
                        {{u"Samples", Samples}, {u"Seconds", Seconds}, {u"Blocks", Blocks}});
}

Common::CTypeInfo Describe(Common::Tag<SBPPeriod::EValue> tag)
{
    using enum SBPPeriod::EValue;
    return DescribeEnum(tag, u"OrvaneXPE2::SBPPeriod::EValue",
                        {{u"Integer", Integer}, {u"Float", Float}, {u"Ratio", Ratio}});
}

Common::CTypeInfo Describe(Common::Tag<SBPPeriod> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBPPeriod",
                         {{u"eUnit", &SBPPeriod::eUnit},
                          {u"eValue", &SBPPeriod::eValue},
                          {u"value", &SBPPeriod::value},
                          {u"denominator", &SBPPeriod::denominator}});
}

Result ValidatePeriod(std::string_view context, const SBPPeriod& period, std::u16string_view name)
{
    if (period.eValue == SBPPeriod::EValue::Ratio && period.denominator == 0)
        return ReportError(context, Result::InvalidParameter, u"%s is a ratio with a denominator of 0", name);
    return Result::Ok;
}

std::uint64_t ConvertPeriodToCount(const SBPPeriod& period, const SBPAudioSpecs& specs)
{
    const std::int64_t scale = SamplesPer(period.eUnit, specs);
    switch (period.eValue) {
    case SBPPeriod::EValue::Integer:
        return ToCount(period.value * scale);
    case SBPPeriod::EValue::Float:
        return ToCount(std::bit_cast<float>(period.value) * static_cast<float>(scale));
    case SBPPeriod::EValue::Ratio:
        // Multiplying before dividing keeps the fraction: 1/3 of a second at 48000 Hz is 48000 / 3
        // = 16000, whereas 1 / 3 alone would be 0.
        return period.denominator == 0 ? 0 : ToCount(period.value * scale / period.denominator);
    }
    return 0;
}

float ComputeTimeConstantCoef(float timeSec, float stepsPerSec)
{
    // What remains of a step shrinks by exp(-3 / steps) each time, so after timeSec it is exp(-3),
    // about 0.05. For 0.1 s at 100 steps a second the coefficient is about 0.26. expm1 stays
    // precise when the exponent is tiny.
    return timeSec > 0 ? -std::expm1(-3 / (timeSec * stepsPerSec)) : 1;
}

float ComputeTimeConstantCoef(float timeSec, const SBPAudioSpecs& specs)
{
    return ComputeTimeConstantCoef(timeSec,
                                   static_cast<float>(specs.uAudioFrequency) / static_cast<float>(specs.nBlockFrames));
}

} // namespace OrvaneXPE2
