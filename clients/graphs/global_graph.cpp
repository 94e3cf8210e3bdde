/*
 * Builds the declaration of the global graph: input gain, ten biquads on the front pair, a
 * convolution of that pair in the frequency domain, output gain and a limiter. The FIR units must
 * stay between the two transforms, which supply their spectra and turn the results back into
 * samples.
 */
#include "clients/graphs/graph_builder.h"
#include "clients/graphs/graphs.h"

namespace OrvaneClients {

using namespace Graph;

std::vector<DeclEntry> g_RenderGlobal_desc()
{
    CGraphBuilder graph(u"g_RenderGlobal_desc");
    graph.Step(u"input_gain_stage", u"input_gain_section", Kind::PassThrough);
    graph.Stage(u"parametric_eq_stage", AllBut(kFront));
    graph.Run(u"filter_section", Kind::BiQuad, kFront, COPY_INPUT, &kDesignedBiQuads<10>);

    // All channels are transformed, not only the convolved pair, because the inverse step takes
    // all of them too.
    graph.Step(u"fft_fwd_optimization_stage", u"fft_fwd", Kind::ForwardPadded);
    graph.Stage(u"optimization_convo_stage", AllBut(kFront)).Section(u"optimization_fir", Kind::FIR);
    graph.Convolve(u"optimization_left", u"optimizationL", u"FIR", kFL, COPY_INPUT);
    graph.Convolve(u"optimization_right", u"optimizationR", u"FIR", kFR, COPY_INPUT);
    graph.Step(u"fft_rev_optimization_stage", u"fft_rev", Kind::InversePadded);

    graph.Step(u"outputGain_stage", u"gain", Kind::PassThrough);
    graph.Step(u"limiter_stage", u"limiter_section", Kind::Compressor);
    return graph.Finish();
}

} // namespace OrvaneClients
