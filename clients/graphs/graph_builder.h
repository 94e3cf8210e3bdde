// The words in which the four graphs are written: short names for channels, and the steps that they have in common.
#pragma once

#include "engine/graph/declarator.h"
#include "engine/processors/analysers/vu_meter.h"
#include "engine/processors/filters/biquad.h"
#include "engine/processors/routing/mix.h"
#include "foundation/speakers.h"

namespace OrvaneClients::Graph {

using namespace OrvaneXPE2;
using Kind = EProcessorKind;

inline constexpr ChannelMask kFL = Common::kSpeakerFrontLeft;
inline constexpr ChannelMask kFR = Common::kSpeakerFrontRight;
inline constexpr ChannelMask kFC = Common::kSpeakerFrontCenter;
inline constexpr ChannelMask kLFE = Common::kSpeakerLowFrequency;
inline constexpr ChannelMask kBL = Common::kSpeakerBackLeft;
inline constexpr ChannelMask kBR = Common::kSpeakerBackRight;
inline constexpr ChannelMask kSL = Common::kSpeakerSideLeft;
inline constexpr ChannelMask kSR = Common::kSpeakerSideRight;

inline constexpr ChannelMask kFront = Common::kLayoutStereo;
inline constexpr ChannelMask kMiddle = kFC | kLFE;
inline constexpr ChannelMask kQuad = Common::kLayoutQuad;
inline constexpr ChannelMask k71 = Common::kLayout7Point1;

inline constexpr ChannelMask kAll = 0xFFFFFFFF;

constexpr ChannelMask AllBut(ChannelMask channels)
{
    return kAll & ~channels;
}

inline constexpr SBP::Mix::StaticSettings kPlainSum;

template <std::uint64_t kCount>
inline constexpr SBP::BiQuad::StaticSettings kDesignedBiQuads{.eBiQuadType = SBP::BiQuad::EBiQuadType::Parameters,
                                                              .nBiQuads = kCount};

/// The meter of every playback stream.
extern const SBP::VUMeter::StaticSettings kRenderMeter;
inline constexpr SBPPeriod kMeterPeriod = SBPPeriod::Seconds(0.06f);

class CGraphBuilder : public CDeclaratorBuilder {
public:
    using CDeclaratorBuilder::CDeclaratorBuilder;

    /// A section with a single unit.
    void Run(const char16_t* section, Kind kind, ChannelMask inputs = ANY_INPUT, ChannelMask outputs = COPY_INPUT,
             const void* staticSettings = nullptr);

    /// A stage with a single such section, which takes all channels.
    void Step(const char16_t* stage, const char16_t* section, Kind kind, const void* staticSettings = nullptr);

    /// A unit of a Mix section.
    void Sum(const char16_t* unit, ChannelMask inputs, ChannelMask output);

    /// A unit of a FIR section, which passes its input until it is given taps.
    void Convolve(const char16_t* unit, const char16_t* filter, const char16_t* dataSet, ChannelMask input,
                  ChannelMask output);

    void MeterStage(ChannelMask channels, const SBP::VUMeter::StaticSettings& settings);
    void StereoDownmix(const char16_t* section);

    /// A section for each layout of the output, of which a controller enables one.
    void Downmixes(const char16_t* to20, const char16_t* to40, const char16_t* to51, const char16_t* to71);

    /// A section for each of the front channels.
    void LeftAndRight(const char16_t* left, const char16_t* right, Kind kind);

    /// The three stages that take the noise out of the front channels.
    void NoiseReductionStages(ChannelMask passThrough);

    /// The end of the playback streams' chains.
    void OutputStages();
};

} // namespace OrvaneClients::Graph
