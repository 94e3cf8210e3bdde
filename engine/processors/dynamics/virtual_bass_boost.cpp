/*
 * Bends every sample of every channel through one sixth-order polynomial and applies the unit's
 * gain to the result. A reset or a settings change turns the settings into seven coefficients,
 * which all ports then share. Nothing is carried from one sample or block to the next, so new
 * settings act from the first sample of the block that takes them.
 */
#include "engine/processors/dynamics/virtual_bass_boost.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/vector_ops.h"

#include <cmath>

namespace OrvaneXPE2::SBP::VirtualBassBoost {
namespace {

constexpr ProcessorProperties kProperties{
    .appliesGain = true, .input = kSig_Wave, .output = kSig_Wave, .canBypass = true};

struct UnitInstanceData {
    /// The series of (B^x - B^-A) / (B^A - B^-A), in a form that loses no digits when B^A is near 1.
    void Configure(const UserSettings& settings)
    {
        // B^x is exp(x * logB), whose series has the terms (x * logB)^n / n!. The divisor B^A -
        // B^-A is 2 * sinh(A * logB), and the constant term reduces to 1 / (1 + B^A). With A = 1
        // and B = 1.5 the first three coefficients are 0.4, about 0.487 and about 0.099.
        const double logB = std::log(double{settings.fB});
        coefficients[0] = static_cast<float>(1 / (1 + std::exp(settings.fA * logB)));
        double term = 1 / (2 * std::sinh(settings.fA * logB));
        for (std::size_t power = 1; power < coefficients.size(); ++power) {
            term *= logB / static_cast<double>(power);
            coefficients[power] = static_cast<float>(term);
        }
    }

    std::array<float, 7> coefficients{};
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::VirtualBassBoost::CProcessor::ValidateSpecs",
                                            u"VirtualBassBoost");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(1, layout.BlockFrames());
    }

    void Reset(const Context& context) const override { context.UnitData().Configure(context.Settings()); }

    void Process(const Context& context) const override
    {
        if (context.TakeSettingsChange())
            Reset(context);

        // One buffer is enough for all ports, since each is written out before the next is shaped.
        // GetWorkBufferSize reserves just this one.
        const std::span<float> spare = context.Scratch().Take(context.BlockFrames());
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            const std::span<float> shaped = context.Output(port).Target(spare);
            SignalPrimitives::Polynomial(context.Input(port), context.UnitData().coefficients, shaped);
            context.Output(port).Write(shaped, context.Gain());
        }
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& /*head*/) const
{
    // A base of 1 has a logarithm of 0, which would make the divisor in Configure 0. A base below
    // 1 works, as logB and the sinh are then both negative. NaN fails the comparisons.
    if (fA > 0 && fB > 0 && fB != 1 && std::isfinite(fB))
        return Result::Ok;
    return ReportError("OrvaneXPE2::SBP::VirtualBassBoost::UserSettings::Validate", Result::InvalidParameter,
                       u"Invalid VirtualBassBoost settings");
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::VirtualBassBoost::UserSettings",
                         {{u"fA", &UserSettings::fA}, {u"fB", &UserSettings::fB}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::VirtualBassBoost
