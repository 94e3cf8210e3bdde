#include "clients/graphs/graph_builder.h"
#include "clients/graphs/graphs.h"
#include "clients/readings.h"

namespace OrvaneClients {

using namespace Graph;

std::vector<DeclEntry> g_Capture_desc()
{
    static constexpr SBP::VUMeter::StaticSettings kMeter{
        .levelCallback = OnCaptureLevels, .fMinLeveldB = -80, .defaultUpdatePeriod = kMeterPeriod};

    CGraphBuilder graph(u"g_Capture_desc");
    graph.Stage(u"first_stage");
    graph.Run(u"passthrough_section", Kind::PassThrough, kFront);
    graph.Run(u"forcemono_mix", Kind::Mix, kFront | kFC, kFL, &kPlainSum);

    graph.NoiseReductionStages(0);
    graph.Stage(u"noiseGate_stage");
    graph.LeftAndRight(u"noiseGateLeft", u"noiseGateRight", Kind::Compressor);
    graph.Step(u"volumeBoost_stage", u"volumeBoost", Kind::PassThrough);
    graph.Step(u"mbcompressor_stage", u"mbcompressor_section", Kind::MBCompressor);
    graph.Step(u"volumeSupport_stage", u"volumeSupport", Kind::PassThrough);

    graph.Stage(u"last_stage");
    graph.Run(u"forcemono_mix", Kind::Dispatch, kFL, kFront | kFC);
    graph.Run(u"passthrough_section", Kind::PassThrough);
    graph.MeterStage(kFront | kFC, kMeter);
    return graph.Finish();
}

} // namespace OrvaneClients
