/*
 * Holds what signal block processors share whatever their kind: reading properties by number,
 * refusing gain or settings that do not fit, and passing audio through while bypassed. The checks
 * return Ok or report an error under a context that names a function.
 */
#include "engine/framework/processor.h"

namespace OrvaneXPE2 {

int ASignalBlockProcessor::GetProcessorProperty(int index) const
{
    const ProcessorProperties& p = m_properties;
    // Callers index by this order. fadesBypass and fadesSettings are not in it, so index 7 gives
    // -1. kSig_AnyType is -1 as well, so at index 2 or 3 that can be a real value.
    const std::array<int, 7> values = {p.appliesGain, p.usesDeclaredMasks, p.input,
                                       p.output,      p.canBypass,         static_cast<int>(p.filterData),
                                       p.isAnalyser};
    return index >= 0 && index < std::ssize(values) ? values[index] : -1;
}

Result ASignalBlockProcessor::ValidateGain(std::string_view context, float gain) const
{
    // The comparison is exact, and since NaN also differs from 1, it is refused too.
    if (gain != 1 && !m_properties.appliesGain)
        return ReportError(context, Result::InvalidOperation, u"Signal block processor does not handle gain");
    return Result::Ok;
}

void ASignalBlockProcessor::ProcessBypassed(const SBPKernelContext& context) const
{
    const std::size_t latency = GetLatency(context.Layout());
    for (std::size_t port = 0; port < context.OutputCount(); ++port) {
        // With two inputs and three outputs, the third output is written as silence; inputs beyond
        // the last output are ignored.
        if (port < context.InputCount())
            context.Output(port).Write(context.DelayedInput(port, latency));
        else
            context.Output(port).WriteSilence();
    }
}

Result ASignalBlockProcessor::CheckSettingsType(const Common::CTypeInfo* expected, const Common::CTypeInfo& found)
{
    constexpr std::string_view kContext = "OrvaneXPE2::ASignalBlockProcessorT::ValidateSettings";
    if (expected == &found)
        return Result::Ok;
    if (expected && found.GetSize() < expected->GetSize())
        return ReportError(kContext, Result::InvalidParameter, u"Invalid size of block processor user settings");
    // A kind without settings passes null as expected and is refused here, whatever was found. A
    // structure larger than expected also gets this far, and Match decides.
    if (!expected || !expected->Match(found))
        return ReportError(kContext, Result::InvalidParameter, u"%s are not this block processor's user settings",
                           found.GetName());
    return Result::Ok;
}

Result ReportIncompatibleLayout(std::string_view context, std::u16string_view kindName)
{
    return ReportError(context, Result::InvalidParameter, u"Signal layout incompatible with %s block processor",
                       kindName);
}

Result ReportMissingStaticSettings(std::string_view context, std::u16string_view kindName)
{
    return ReportError(context, Result::InvalidParameter, u"Static settings missing for %s block processor", kindName);
}

Result ValidateMembers(std::string_view context, std::initializer_list<MemberCheck> members)
{
    for (const MemberCheck& member : members) {
        // Checking stops at the first invalid member, so the order of the list decides which one
        // is named.
        if (!member.isValid)
            return ReportError(context, Result::OutOfBounds, u"Invalid setting member %s", member.name);
    }
    return Result::Ok;
}

} // namespace OrvaneXPE2
