/*
 * Builds the declaration of the full render graph: sound radar, gains and tone, upmix and clarity,
 * then reverberation and spatial output. Each helper appends its stages to the shared builder, so
 * the calls in `g_Render_desc` fix the signal path. Many stages hold alternative sections for the
 * same channels, such as an effect and its pass-through. Stage, section and unit names form the
 * paths by which nodes are found, so a renamed one must also be changed where it is looked up.
 */
#include "clients/data/embedded_data.h"
#include "clients/graphs/graph_builder.h"
#include "clients/graphs/graphs.h"
#include "clients/readings.h"
#include "engine/filters/ir_base.h"
#include "engine/processors/filters/equalizer.h"
#include "engine/processors/routing/delay.h"
#include "engine/processors/spatial/upmix.h"

namespace OrvaneClients {

using namespace Graph;

namespace {

// Channels that exist only inside the graph.
constexpr ChannelMask kExtractedCenter = 0x800;
// Shares its bit with the extracted centre. That is possible because `mix_excenter_stage` ends the
// centre's use of the bit before `mono_mix_reverb_stage` writes the send to it.
constexpr ChannelMask kReverbSend = 0x800;
constexpr ChannelMask kReverbL = 0x1000;
constexpr ChannelMask kReverbR = 0x2000;
constexpr ChannelMask kReverb = kReverbL | kReverbR;
// 0x800 | 0x800 | 0x1000 | 0x2000 gives 0x3800. A new private channel must be added to the public
// mask as well, or a stream could bring a channel on the same bit.
static_assert((kExtractedCenter | kReverbSend | kReverb) == kRenderOwnChannels);

// Comes first in the graph, so the radar reads the stream's own channels before gains, compression
// or upmix alter them. The analysis works on spectra, and the biquads that follow work on samples
// again.
void AddSoundRadar(CGraphBuilder& graph)
{
    static constexpr SBP::SonicMapper::StaticSettings kMapper{
        .notifCallback = OnSonicMapperBars, .nMaxMappers = kSonicMapperBlocs, .nMaxBars = kSonicMapperMaxBars};
    static constexpr SBP::BiQuad::StaticSettings kGainFilter{.nBiQuads = kSonicMapperGainBiQuads};

    graph.Step(u"sonic_mapper_fwd_fft_stage", u"sonic_mapper_fwd_fft_section", Kind::ForwardOverlapSave);
    // The mask passes the 7.1 channels round the section that analyses them.
    graph.Stage(u"sonic_mapper_stage", k71);
    graph.Run(u"sonic_mapper_section", Kind::SonicMapper, ANY_INPUT, COPY_INPUT, &kMapper);
    graph.Step(u"sonic_mapper_rev_fft_stage", u"sonic_mapper_rev_fft_section", Kind::InverseOverlapSave);
    graph.Step(u"sonic_mapper_gain_stage", u"biquad_section", Kind::BiQuad, &kGainFilter);
}

void AddGainsAndTone(CGraphBuilder& graph)
{
    static constexpr SBP::Equalizer::StaticSettings kTenBands{.nMaxBands = 10};

    // Only the subwoofer channel is filtered, and everything else goes round.
    graph.Stage(u"lowpass_stage", AllBut(kLFE));
    graph.Run(u"biquad_section", Kind::BiQuad, kLFE, COPY_INPUT, &kDesignedBiQuads<2>);
    graph.Step(u"source_gain_stage", u"source_gain_section", Kind::PassThrough);
    // One unit for each speaker, so that each can be given a gain of its own.
    graph.Stage(u"gain_stage").Section(u"gain_section", Kind::PassThrough);
    graph.Unit(u"front_left", kFL).Unit(u"front_right", kFR).Unit(u"center", kFC).Unit(u"subwoofer", kLFE);
    graph.Unit(u"rear_left", kBL).Unit(u"rear_right", kBR).Unit(u"side_left", kSL).Unit(u"side_right", kSR);
    // Placed after the source and channel gains but before compressor, bass boost and equalizer,
    // so the levels shown include the former and not the latter.
    graph.MeterStage(k71, kRenderMeter);

    graph.Step(u"mbcompressor_stage", u"mbcompressor_section", Kind::MBCompressor);
    graph.Step(u"bassboost_stage", u"bassboost_section", Kind::BiQuad, &kDesignedBiQuads<1>);
    graph.Step(u"equalizer_stage", u"equalizer", Kind::Equalizer, &kTenBands);
    graph.Step(u"volumeBoost_stage", u"volumeBoost", Kind::PassThrough);
}

/// Every input becomes 7.1 here, so that there is a centre to clarify, and is folded back if no upmix is wanted.
void AddUpmixAndClarity(CGraphBuilder& graph)
{
    // The extracted centre's bit, 0x800, is above those of the front pair, which makes it the last
    // of the three output channels.
    static constexpr SBP::UpMix3From2::StaticSettings kCenterLast{.bCenterFirst = false};

    graph.Step(u"fft_fwd_upmix_clarity_stage", u"fft_fwd", Kind::ForwardWindowed);
    graph.Stage(u"upmix_stage");
    graph.Run(u"upmix", Kind::UpMix8FromAny, ANY_INPUT, k71);

    // Widening gathers a whole side in its side speaker: FL, BL and SL are summed into SL, and the
    // section gives nothing back to FL or BL. Centre and subwoofer pass by the mask. The second
    // section is the alternative that leaves the six channels as they are.
    graph.Stage(u"widening_stage", kMiddle).Section(u"widening", Kind::Mix);
    graph.Sum(u"unit", kFL | kBL | kSL, kSL);
    graph.Sum(u"unit", kFR | kBR | kSR, kSR);
    graph.Run(u"no_widening", Kind::PassThrough, k71 & ~kMiddle);

    // This stage and the next must be switched together. `extraction` puts a centre on the private
    // bit and `mix` adds it to FC. With the two pass-throughs the private channel is neither made
    // nor read.
    graph.Stage(u"center_extraction_stage", AllBut(kFront | kExtractedCenter));
    graph.Run(u"extraction", Kind::UpMix3From2, kFront, kFront | kExtractedCenter, &kCenterLast);
    graph.Run(u"passthrough", Kind::PassThrough, kFront);
    graph.Stage(u"mix_excenter_stage", AllBut(kFC | kExtractedCenter));
    graph.Run(u"mix", Kind::Mix, kFC | kExtractedCenter, kFC, &kPlainSum);
    graph.Run(u"passthrough", Kind::Mix, kFC);
    graph.Stage(u"clarity_stage", AllBut(kFC));
    graph.Run(u"clarity", Kind::Clarity, kFC);

    // Centre and subwoofer get their gain while they are still separate. After a downmix to stereo
    // they are part of the front pair and could no longer be scaled alone.
    graph.Stage(u"gain_norm_before_downmix_to_20_stage", AllBut(kMiddle));
    graph.Run(u"passthtough_section", Kind::PassThrough, kMiddle);
    graph.Stage(u"no_upmix_downmix_stage", AllBut(k71));
    graph.StereoDownmix(u"downmix_To_20_section");
    // The mask of this stage passes none of the 7.1 channels, so unlike in `Downmixes` the section
    // must also carry front, centre and subwoofer across itself.
    graph.Section(u"downmix_To_51_section", Kind::Mix);
    graph.Sum(u"FrontLeft", kFL, kFL);
    graph.Sum(u"FrontRight", kFR, kFR);
    graph.Sum(u"FrontCenter", kFC, kFC);
    graph.Sum(u"Sub", kLFE, kLFE);
    graph.Sum(u"BackLeft", kBL | kSL, kBL);
    graph.Sum(u"BackRight", kBR | kSR, kBR);
    graph.Run(u"passthrough_section", Kind::PassThrough, k71);
    graph.Step(u"fft_rev_upmix_clarity_stage", u"fwd_rev", Kind::InverseWindowed);
}

/// Reverberation, and either virtual surround or a plain downmix, all on the same spectra.
void AddSpace(CGraphBuilder& graph)
{
    // The delay starts at zero and can be raised to two seconds.
    static constexpr SBP::Delay::StaticSettings kPreDelay{.maxDelay = SBPPeriod::Seconds(2),
                                                          .defaultDelay = SBPPeriod::Seconds(0)};
    static constexpr SBP::Mix::StaticSettings kEqualPower{.eNormalization = SBP::ENormalization::BySquareRoot};
    // The spatial filter leaves out the subwoofer channel. `mix_sub_center_stage` can fold it into
    // the centre beforehand, so that its content still reaches the filter.
    constexpr ChannelMask kPlaced = k71 & ~kLFE;

    // Only the send is kept out of the mask, so the 7.1 channels go on unchanged while their sum
    // becomes the mono send.
    graph.Stage(u"mono_mix_reverb_stage", AllBut(kReverbSend));
    graph.Run(u"mix_section", Kind::Mix, k71, kReverbSend, &kPlainSum);
    graph.Stage(u"delay_mono_reverb_stage", AllBut(kReverbSend));
    graph.Run(u"delay_section", Kind::Delay, kReverbSend, COPY_INPUT, &kPreDelay);

    graph.Stage(u"gain_normalization_entry_stage", AllBut(kMiddle));
    graph.Run(u"gain_norm_center_sub_section", Kind::PassThrough, kMiddle);
    graph.Stage(u"mix_sub_center_stage", AllBut(kMiddle));
    graph.Run(u"mix_section", Kind::Mix, kMiddle, kFC, &kEqualPower);
    graph.Run(u"passthrough_section", Kind::PassThrough, kMiddle);
    // One forward transform serves the reverberation, the downmixes and the spatial filter.
    graph.Stage(u"fft_fwd_spat_rev_stage", AllBut(k71 | kReverbSend));
    graph.Run(u"fft_fwd", Kind::ForwardOverlapSave, k71 | kReverbSend);

    // The send ends here: it is convolved into the two returns and is not in the mask. The
    // downmixes run beside it in the same stage.
    graph.Stage(u"reverb_downmix_stage", AllBut(kQuad | kReverbSend | kReverb)).Section(u"rev_fir", Kind::FIR);
    graph.Convolve(u"reverb_left", u"reverbL", u"FIRBase", kReverbSend, kReverbL);
    graph.Convolve(u"reverb_right", u"reverbR", u"FIRBase", kReverbSend, kReverbR);
    graph.Downmixes(u"downmix_71_to_20_section", u"downmix_71_to_40_section", u"downmix_71_to_51_section",
                    u"passthrough_71_to_71_section");
    // For a plain downmix the returns are added to the front pair here and come back with it
    // through `fft_rev_downmix`. Otherwise they stay on their own bits until `fft_rev_spat` turns
    // them into samples on the front pair, beside the spatial filter's output.
    graph.Stage(u"mix_reverb_to_front_stage", AllBut(kFront | kReverb));
    graph.Section(u"mix_reverb_to_front_section", Kind::Mix);
    graph.Sum(u"FrontLeft", kFL | kReverbL, kFL);
    graph.Sum(u"FrontRight", kFR | kReverbR, kFR);
    graph.Run(u"passthrough_reverb_to_front_section", Kind::PassThrough, kFront | kReverb);

    graph.Stage(u"fft_rev_spat_rev_stage", AllBut(k71 | kReverb));
    graph.Run(u"fft_rev_downmix", Kind::InverseOverlapSave, k71);
    // `BaseDataSet` in the render client looks this data set up by the path of these names. It
    // starts with an empty base, which the client replaces.
    graph.Section(u"spat_dyn3D_section", Kind::Dynamic3DFIR).Unit(u"Unit").Filter(u"Filter", kPlaced, kPlaced);
    graph.DataSet(u"IRBase", 0, kEmbeddedSampleRate, &CEmptyIR3DBase::Instance());
    graph.Run(u"fft_rev_spat", Kind::InverseOverlapSave, kReverb, kFront);
}

} // namespace

std::vector<DeclEntry> g_Render_desc()
{
    CGraphBuilder graph(u"g_Render_desc");
    AddSoundRadar(graph);
    AddGainsAndTone(graph);
    AddUpmixAndClarity(graph);
    AddSpace(graph);
    graph.Step(u"volumeSupport_stage", u"volumeSupport", Kind::PassThrough);
    graph.OutputStages();
    return graph.Finish();
}

} // namespace OrvaneClients
