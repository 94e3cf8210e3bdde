/*
 * Delays each port by the fade length and, on the first block after a restart, multiplies it by a
 * curve that dips to zero. The delay makes this possible: when the new signal's first block
 * arrives, the last samples of the old one are still in the history and can be faded out. On other
 * blocks the delayed input passes unchanged. The curve, the history and the delay all take their
 * length from FadeFrames, so they agree.
 */
#include "engine/processors/routing/click_suppressor.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2::SBP::ClickSuppressor {
namespace {

constexpr ProcessorProperties kProperties{.input = kSig_Wave, .output = kSig_Wave, .canBypass = true};
constexpr std::size_t kMinFadeFrames = 16;
constexpr std::size_t kMaxFadeFrames = 1024;

std::size_t FadeFrames(const SBPLayout& layout)
{
    const auto* statics = layout.Static<StaticSettings>();
    const std::size_t wanted = ConvertPeriodToCount((statics ? *statics : StaticSettings{}).fadePeriod, layout.specs);
    // At 48000 Hz the default period gives about 240 frames, and a block of 256 cuts that to 128.
    // std::clamp needs a lower limit that is not above the upper; ValidateSpecs sees to that by
    // refusing blocks under 32 frames.
    return std::clamp(wanted, kMinFadeFrames, std::min(kMaxFadeFrames, layout.BlockFrames() / 2));
}

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout) : fadeFrames(FadeFrames(layout)), fade(layout.BlockFrames(), 1)
    {
        // The squared cosine falls to 0 at fadeFrames and rises again after it. With 128 frames
        // the gain is 0.5 at 64, 0 at 128, where the first new sample sits, and 0.5 at 192.
        for (std::size_t i = 0; i < 2 * fadeFrames; ++i) {
            const double cosine =
                std::cos(std::numbers::pi / 2 * static_cast<double>(i) / static_cast<double>(fadeFrames));
            fade[i] = static_cast<float>(cosine * cosine);
        }
    }

    std::size_t fadeFrames;
    Common::AlignedVector<float> fade; ///< a block's gains: down over the old signal, up over the new, then 1
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, NoData, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        constexpr std::string_view kContext = "OrvaneXPE2::SBP::ClickSuppressor::CProcessor::ValidateSpecs";
        if (layout.BlockFrames() < 2 * kMinFadeFrames)
            return ReportError(kContext, Result::InvalidParameter,
                               u"Click suppressor does not support such block size");
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout(kContext, u"ClickSuppressor");
        const auto* statics = layout.Static<StaticSettings>();
        return statics ? ValidatePeriod(kContext, statics->fadePeriod, u"fadePeriod") : Result::Ok;
    }

    std::size_t GetHistoryLength(const SBPLayout& layout) const override { return FadeFrames(layout); }
    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(1, layout.BlockFrames());
    }

    void Process(const Context& context) const override
    {
        const UnitInstanceData& state = context.UnitData();
        // With a block count of 0 there is no old signal to fade out.
        const bool fading = context.Clock().IsFirstBlockSinceRestart() && context.Clock().blocks != 0;
        const std::span<float> faded = context.Scratch().Take(context.BlockFrames());
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            const std::span<const float> delayed = context.DelayedInput(port, state.fadeFrames);
            if (fading)
                SignalPrimitives::Multiply(delayed, state.fade, faded);
            context.Output(port).Write(fading ? faded : delayed);
        }
    }
};

} // namespace

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::ClickSuppressor
