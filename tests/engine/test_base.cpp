/*
 * Makes noise-filled impulse-response bases, builds the graph of a spatial unit that starts with
 * an empty base, and swaps a parsed base into it.
 */
#include "tests/engine/test_base.h"

#include "engine/filters/spherical_base.h"

namespace Testing {

using namespace OrvaneXPE2;

OrvaneTools::BaseContent NoiseBase(std::initializer_list<RingShape> rings, std::size_t taps)
{
    OrvaneTools::BaseContent content;
    std::uint32_t seed = 100;
    for (const RingShape& ring : rings) {
        content.elevations.push_back({ring.angleRad});
        // The seed runs on from ring to ring and each point takes two, so no two responses are
        // alike.
        for (std::size_t point = 0; point < ring.points; ++point, seed += 2)
            content.elevations.back().points.push_back({Noise(taps, seed), Noise(taps, seed + 1)});
    }
    return content;
}

CDeclaratorBuilder SpatialGraph(const void* staticSettings)
{
    constexpr ChannelMask kChannels = 0x637;
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", EProcessorKind::ForwardOverlapSave);
    return AddUnit(graph, u"unit", EProcessorKind::Dynamic3DFIR, staticSettings)
        .Filter(u"filter", kChannels, kChannels)
        .DataSet(u"base", 0, 48000, &CEmptyIR3DBase::Instance());
}

Result InstallBase(const CTestEngine& engine, std::span<const std::byte> bytes)
{
    std::shared_ptr<const AIR3DBase> base;
    // A base that fails to parse returns here, before the engine is touched. The path below fits
    // the names that SpatialGraph gives.
    RETURN_IF_FAILED(CIRSphericalBase::CreateFromBinBuffer(bytes, base));
    return engine.Find<CFilterDataSet>(u"unit/unit/unit/filter/base").SetBase(base);
}

} // namespace Testing
