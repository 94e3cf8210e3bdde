/*
 * Reads each port's input from its history, offset by the current delay, and writes it with the
 * unit's gain. InitUserSettings requires static settings and starts from their default delay. The
 * maximum given there fixes the history length, and Validate holds the user's delay to it.
 */
#include "engine/processors/routing/delay.h"

#include "engine/framework/processor_template.h"

namespace OrvaneXPE2::SBP::Delay {
namespace {

constexpr std::u16string_view kName = u"Delay";
constexpr ProcessorProperties kProperties{.appliesGain = true, .input = kSig_Wave, .canBypass = true};

// Uses the static settings without a null test, which relies on InitUserSettings refusing a unit
// that has none.
std::uint64_t MaxDelayFrames(const SBPLayoutHead& head)
{
    return ConvertPeriodToCount(head.Static<StaticSettings>()->maxDelay, head.specs);
}

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings>> {
    Result InitUserSettings(const CSBPStaticSettings& statics, UserSettings& settings) const override
    {
        constexpr std::string_view kContext = "OrvaneXPE2::SBP::Delay::CProcessor::InitAllocUserSettings";
        const auto* limits = statics.Get<StaticSettings>();
        if (!limits)
            return ReportMissingStaticSettings(kContext, kName);
        RETURN_IF_FAILED(ValidatePeriod(kContext, limits->maxDelay, u"maxDelay"));
        RETURN_IF_FAILED(ValidatePeriod(kContext, limits->defaultDelay, u"defaultDelay"));
        settings.delay = limits->defaultDelay;
        return Result::Ok;
    }

    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::Delay::CProcessor::ValidateSpecs", kName);
        return Result::Ok;
    }

    // Sized for the longest delay that Validate admits, so a change of delay needs no longer
    // history.
    std::size_t GetHistoryLength(const SBPLayout& layout) const override { return MaxDelayFrames(layout); }

    void Process(const Context& context) const override
    {
        // Converted anew for each block, so one delay holds for a whole block and for all its
        // ports.
        const std::size_t frames = ConvertPeriodToCount(context.Settings().delay, context.Specs());
        for (std::size_t port = 0; port < context.InputCount(); ++port)
            context.Output(port).Write(context.DelayedInput(port, frames), context.Gain());
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::Delay::UserSettings::Validate";
    // The period has to prove valid before it is converted.
    RETURN_IF_FAILED(ValidatePeriod(kContext, delay, u"delay"));
    const std::uint64_t frames = ConvertPeriodToCount(delay, head.specs);
    // Compared in frames, however each period is expressed. A maximum of 480 frames admits 480 and
    // refuses 481.
    if (frames > MaxDelayFrames(head))
        return ReportError(kContext, Result::InvalidParameter, u"Delay exceeds the maximal value %d %d", frames,
                           MaxDelayFrames(head));
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::Delay::UserSettings", {{u"delay", &UserSettings::delay}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::Delay
