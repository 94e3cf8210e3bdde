// Small impulse-response bases, and an engine that renders them.
#pragma once

#include "tests/engine/test_engine.h"
#include "tools/base_writer.h"

namespace Testing {

struct RingShape {
    float angleRad = 0;
    std::size_t points = 1;
};

/// A stereo base at 48 kHz in which every response is a noise of its own.
OrvaneTools::BaseContent NoiseBase(std::initializer_list<RingShape> rings, std::size_t taps);

/// The transform, and the Dynamic3DFIR unit "unit", declared for 7.1 without the subwoofer and with the empty base.
OrvaneXPE2::CDeclaratorBuilder SpatialGraph(const void* staticSettings = nullptr);

/// Parses a base and gives it to the unit of such a graph.
Result InstallBase(const CTestEngine& engine, std::span<const std::byte> bytes);

} // namespace Testing
