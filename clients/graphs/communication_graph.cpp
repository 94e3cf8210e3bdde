/*
 * Builds the declaration of the communication graph as one chain: gain and meter, a filter, noise
 * reduction, a gate and a boost on the front pair, then a downmix and the output stages. The calls
 * append in order, so the order here is the order of processing. The mask given to a stage names
 * the channels that go round its sections.
 */
#include "clients/graphs/graph_builder.h"
#include "clients/graphs/graphs.h"
#include "engine/processors/routing/delay.h"

namespace OrvaneClients {

using namespace Graph;

std::vector<DeclEntry> g_RenderCom_desc()
{
    constexpr SBPPeriod kOneBlock = SBPPeriod::Float(SBPPeriod::EUnit::Blocks, 1);
    // Static, so that the address handed over as a `const void*` stays valid after the function
    // has returned.
    static constexpr SBP::Delay::StaticSettings kBlockDelay{.maxDelay = kOneBlock, .defaultDelay = kOneBlock};
    constexpr ChannelMask kOthers = AllBut(kFront);

    CGraphBuilder graph(u"g_RenderCom_desc");
    graph.Step(u"source_gain_stage", u"source_gain_section", Kind::PassThrough);
    graph.MeterStage(k71, kRenderMeter);

    // Only the front pair is treated. The other channels are delayed to keep in step with it.
    graph.Stage(u"filter_stage", kOthers);
    graph.Run(u"filter_section", Kind::BiQuad, kFront, COPY_INPUT, &kDesignedBiQuads<5>);
    graph.NoiseReductionStages(kOthers);
    graph.Stage(u"compensation_delay_stage", kFront);
    graph.Run(u"compensation_delay", Kind::Delay, kOthers, COPY_INPUT, &kBlockDelay);
    graph.Stage(u"noiseGate_stage");
    graph.LeftAndRight(u"noiseGateLeft", u"noiseGateRight", Kind::Compressor);
    // The gated pair and these channels share a stage, so the other channels take their block of
    // delay here, beside the compressors.
    graph.Run(u"noiseGateDelay", Kind::Delay, kOthers, COPY_INPUT, &kBlockDelay);
    graph.Stage(u"volumeBoost_stage", kOthers);
    graph.Run(u"volumeBoost", Kind::PassThrough, kFront);

    graph.Stage(u"pre_downmix_center_sub_normalization_stage", AllBut(kMiddle));
    graph.Run(u"gain_section", Kind::PassThrough, kMiddle);
    graph.Stage(u"downmix_stage", AllBut(kQuad));
    graph.Downmixes(u"downmix_to_20_section", u"downmix_to_40_section", u"downmix_to_51_section",
                    u"passthrough_to_71_section");
    graph.OutputStages();
    return graph.Finish();
}

} // namespace OrvaneClients
