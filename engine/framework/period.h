// Lengths of time in a processor's settings, and what they come to at a stream's rate and block size.
#pragma once

#include "engine/framework/signal_types.h"
#include "foundation/result.h"

namespace OrvaneXPE2 {

struct SBPPeriod {
    enum class EUnit : std::int32_t { Samples, Seconds, Blocks };
    enum class EValue : std::int32_t { Integer, Float, Ratio };

    static constexpr SBPPeriod Integer(EUnit unit, std::int32_t count) { return {unit, EValue::Integer, count}; }
    static constexpr SBPPeriod Float(EUnit unit, float count)
    {
        return {unit, EValue::Float, std::bit_cast<std::int32_t>(count)};
    }
    static constexpr SBPPeriod Ratio(EUnit unit, std::int32_t numerator, std::int32_t denominator)
    {
        return {unit, EValue::Ratio, numerator, denominator};
    }
    static constexpr SBPPeriod Samples(std::int32_t count) { return Integer(EUnit::Samples, count); }
    static constexpr SBPPeriod Seconds(float seconds) { return Float(EUnit::Seconds, seconds); }

    /// Whether it is a number, and does not come to 0 samples.
    bool HasLength(const SBPAudioSpecs& specs) const;

    EUnit eUnit = EUnit::Samples;
    EValue eValue = EValue::Integer;
    std::int32_t value = 0; ///< the integer, the bits of the float, or the numerator
    std::int32_t denominator = 0;
};

Common::CTypeInfo Describe(Common::Tag<SBPPeriod::EUnit>);
Common::CTypeInfo Describe(Common::Tag<SBPPeriod::EValue>);
Common::CTypeInfo Describe(Common::Tag<SBPPeriod>);

/// Refuses a ratio over 0, which stands for no length at all. `name` is the member's.
Result ValidatePeriod(std::string_view context, const SBPPeriod& period, std::u16string_view name);

/// The period in samples. One that is too long, negative or NaN gives the largest 32-bit count, which is beyond
/// every limit; an unknown kind and a ratio over 0 give 0.
std::uint64_t ConvertPeriodToCount(const SBPPeriod& period, const SBPAudioSpecs& specs);

/// The coefficient of a one-pole smoother, stepped `stepsPerSec` times a second, that reaches 95 % of a step
/// after `timeSec`; 1, no smoothing, for a time that is not positive.
float ComputeTimeConstantCoef(float timeSec, float stepsPerSec);

/// The same for a smoother that is stepped once a block.
float ComputeTimeConstantCoef(float timeSec, const SBPAudioSpecs& specs);

} // namespace OrvaneXPE2
