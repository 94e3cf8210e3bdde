/*
 * Composes the recurring pieces of the graphs from the declarator's nested calls. A stage must be
 * opened before its sections and a section before its units, and each call applies to what was
 * opened last. Sections added under one stage stand side by side, whereas successive stages follow
 * one another.
 */
#include "clients/graphs/graph_builder.h"

#include "clients/data/embedded_data.h"
#include "clients/readings.h"

namespace OrvaneClients::Graph {
namespace {

// A unit impulse: each output sample is 1 times the current input plus 0 times the previous one,
// so the signal comes out unchanged.
constexpr float kIdentityTaps[] = {1, 0};
constexpr FirDataHeader kIdentityFilter{.count = std::size(kIdentityTaps), .taps = kIdentityTaps};

} // namespace

// `constinit` has the settings in place before any dynamic initialisation, so their address can be
// used at any time.
constinit const SBP::VUMeter::StaticSettings kRenderMeter{
    .levelCallback = OnRenderLevels, .fMinLeveldB = -60, .defaultUpdatePeriod = kMeterPeriod};

void CGraphBuilder::Run(const char16_t* section, Kind kind, ChannelMask inputs, ChannelMask outputs,
                        const void* staticSettings)
{
    Section(section, kind).Unit(u"unit", inputs, outputs, staticSettings);
}

void CGraphBuilder::Step(const char16_t* stage, const char16_t* section, Kind kind, const void* staticSettings)
{
    Stage(stage);
    Run(section, kind, ANY_INPUT, COPY_INPUT, staticSettings);
}

void CGraphBuilder::Sum(const char16_t* unit, ChannelMask inputs, ChannelMask output)
{
    Unit(unit, inputs, output, &kPlainSum);
}

// Needs an open FIR section, since only the unit and what is below it are added here. The identity
// filter is the initial content of the data set.
void CGraphBuilder::Convolve(const char16_t* unit, const char16_t* filter, const char16_t* dataSet, ChannelMask input,
                             ChannelMask output)
{
    Unit(unit).Filter(filter, input, output).DataSet(dataSet, 0, kEmbeddedSampleRate, &kIdentityFilter);
}

void CGraphBuilder::MeterStage(ChannelMask channels, const SBP::VUMeter::StaticSettings& settings)
{
    // The mask sends every channel round the meter, so the audio goes on while the unit reads its
    // selected channels.
    Stage(u"vumeter_stage", kAll).Section(u"vumeter_section", Kind::VUMeter);
    Unit(u"vumeter_unit", channels, COPY_INPUT, &settings);
}

// Centre and subwoofer go into both outputs, while back and side channels stay on their own side.
void CGraphBuilder::StereoDownmix(const char16_t* section)
{
    Section(section, Kind::Mix);
    Sum(u"FrontLeft", kFL | kMiddle | kBL | kSL, kFL);
    Sum(u"FrontRight", kFR | kMiddle | kBR | kSR, kFR);
}

void CGraphBuilder::Downmixes(const char16_t* to20, const char16_t* to40, const char16_t* to51, const char16_t* to71)
{
    // For 4.0, `intoFront` is `kMiddle`, so FL, FC and LFE make the front left. For 5.1 it is 0,
    // so the front left is FL alone, and centre and subwoofer are left to the pass-through mask of
    // the enclosing stage. In both cases the sides are added to the backs.
    const auto foldSidesToBack = [this](const char16_t* section, ChannelMask intoFront) {
        Section(section, Kind::Mix);
        Sum(u"FrontLeft", kFL | intoFront, kFL);
        Sum(u"RearLeft", kBL | kSL, kBL);
        Sum(u"FrontRight", kFR | intoFront, kFR);
        Sum(u"RearRight", kBR | kSR, kBR);
    };
    StereoDownmix(to20);
    foldSidesToBack(to40, kMiddle);
    foldSidesToBack(to51, 0);
    Run(to71, Kind::PassThrough, kQuad);
}

void CGraphBuilder::LeftAndRight(const char16_t* left, const char16_t* right, Kind kind)
{
    Run(left, kind, kFL);
    Run(right, kind, kFR);
}

void CGraphBuilder::NoiseReductionStages(ChannelMask passThrough)
{
    // The transforms must take just the channels that the stage does not pass. With
    // `AllBut(kFront)` passed, the complement is `kFront` again. A mask of 0 selects `ANY_INPUT`
    // instead of a literal mask of all 32 bits.
    const ChannelMask transformed = passThrough == 0 ? ANY_INPUT : AllBut(passThrough);
    Stage(u"fft_fwd_ambientNR_stage", passThrough);
    Run(u"fft_fwd", Kind::ForwardWindowed, transformed);
    Stage(u"ambientNR_stage", passThrough);
    LeftAndRight(u"ambientNRLeft", u"ambientNRRight", Kind::AmbientNR);
    Stage(u"fft_rev_ambientNR_stage", passThrough);
    Run(u"fwd_rev", Kind::InverseWindowed, transformed);
}

void CGraphBuilder::OutputStages()
{
    Step(u"normalization_stage", u"normalization_section", Kind::PassThrough);
    Step(u"output_gain_stage", u"output_gain_section", Kind::PassThrough);
    Step(u"limiter_stage", u"limiter_section", Kind::Compressor);
}

} // namespace OrvaneClients::Graph
