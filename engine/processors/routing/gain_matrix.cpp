/*
 * Mixes the inputs into each output by a matrix of linear gains. For each output port that is not
 * muted, Process picks a row, and WriteRow writes the audible inputs with the gains from their
 * columns. MatrixIndices decides which row or column a port stands for, and both methods count
 * ports alongside those indices. The matrix size comes from the user settings and may differ from
 * the unit's port counts, so indices outside it are skipped.
 */
#include "engine/processors/routing/gain_matrix.h"

#include "engine/framework/processor_template.h"

#include <algorithm>

namespace OrvaneXPE2::SBP::GainMatrix {
namespace {

constexpr std::u16string_view kName = u"GainMatrix";
constexpr ProcessorProperties kProperties{.appliesGain = true, .usesDeclaredMasks = true};

/// The rows or columns that stand for the ports, in port order.
CSetBits MatrixIndices(const SBPLayout& layout, const SBPPorts& ports)
{
    // Three ports without channel indexing give bits 0 to 2, thus indices 0, 1 and 2. With it, a
    // mask of binary 101 gives ports 0 and 1 the indices 0 and 2.
    return CSetBits(layout.Static<StaticSettings>()->bChannelIndexing ? ports.mask : Bit(ports.count) - 1);
}

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettingsBase>> {
    Result InitUserSettings(const CSBPStaticSettings& statics, UserSettingsBase& settings) const override
    {
        const auto* limits = statics.Get<StaticSettings>();
        if (!limits)
            return ReportMissingStaticSettings("OrvaneXPE2::SBP::GainMatrix::CProcessor::InitAllocUserSettings", kName);

        // No unit has more ports, or higher channels.
        settings.nInputs = std::min<std::uint64_t>(limits->nMaxInputs, kMaxChannels);
        settings.nOutputs = std::min<std::uint64_t>(limits->nMaxOutputs, kMaxChannels);
        // New elements are zero, so only the diagonal needs setting. With 2 inputs and 3 outputs
        // the ones go to elements 0 and 3, and the third output's row stays zero.
        settings.afGains.resize(settings.nInputs * settings.nOutputs);
        for (std::size_t i = 0; i < std::min(settings.nInputs, settings.nOutputs); ++i)
            settings.afGains[i * settings.nInputs + i] = 1;
        return Result::Ok;
    }

    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        const StaticSettings& limits = *layout.Static<StaticSettings>();
        if (layout.inputs.count > limits.nMaxInputs || layout.outputs.count > limits.nMaxOutputs ||
            layout.inputs.width != layout.outputs.width)
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::GainMatrix::CProcessor::ValidateSpecs", kName);
        return Result::Ok;
    }

    void Process(const Context& context) const override
    {
        const SBPLayout& layout = context.Layout();
        std::size_t port = 0;
        for (const std::size_t row : MatrixIndices(layout, layout.outputs)) {
            if (!layout.outputs.IsMuted(port)) {
                if (row < context.Settings().nOutputs)
                    WriteRow(context, row, context.Output(port));
                context.Output(port).WriteSilence();
            }
            // Counts muted ports too, or later rows would go to the wrong outputs.
            ++port;
        }
    }

    static void WriteRow(const Context& context, std::size_t row, const COutputPort& output)
    {
        const SBPLayout& layout = context.Layout();
        const UserSettingsBase& matrix = context.Settings();
        std::size_t port = 0;
        for (const std::size_t column : MatrixIndices(layout, layout.inputs)) {
            // Indices rise, so all later columns lie outside the matrix as well.
            if (column >= matrix.nInputs)
                break;
            const GainRamp gain = context.Gain() * matrix.afGains[row * matrix.nInputs + column];
            if (!gain.IsSilent() && !layout.inputs.IsMuted(port))
                output.Write(context.Input(port), gain);
            ++port;
        }
    }
};

} // namespace

Result UserSettingsBase::Validate(const SBPLayoutHead& /*head*/) const
{
    // Dividing avoids a product that could overflow. An nInputs of 0 passes, since WriteRow then
    // stops before it reads a gain. With 2 inputs and 3 outputs, 5 gains are refused (5 / 2 gives
    // 2) and 6 pass.
    if (nInputs != 0 && afGains.size() / nInputs < nOutputs)
        return ReportError("OrvaneXPE2::SBP::GainMatrix::CProcessor::ValidateSettings", Result::InvalidParameter,
                           u"Invalid size of block processor user settings");
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<UserSettingsBase> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::GainMatrix::UserSettingsBase",
                         {{u"nInputs", &UserSettingsBase::nInputs},
                          {u"nOutputs", &UserSettingsBase::nOutputs},
                          {u"afGains", &UserSettingsBase::afGains}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::GainMatrix
