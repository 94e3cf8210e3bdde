// Writes a three-dimensional impulse-response base in the chunk format that the engine reads. It checks nothing, so
// that tests can make faulty bases with it too.
#pragma once

#include "engine/filters/base_chunk.h"

#include <array>
#include <string>
#include <vector>

namespace OrvaneTools {

/// A response for each stored channel.
using BasePoint = std::vector<std::vector<float>>;

struct BaseElevation {
    float angleRad = 0;
    std::vector<BasePoint> points;
};

struct BaseContent {
    OrvaneXPE2::IRSphericalBase::RootFields root{.channelMask = 0x3, .sampleRate = 48000, .storedChannels = 2};
    std::optional<std::vector<std::uint32_t>> mapping = std::vector<std::uint32_t>{0, 1};
    /// Name, description, version and date, each with its terminator.
    std::optional<std::array<std::u16string, 4>> description;
    std::vector<BaseElevation> elevations;
};

std::vector<std::byte> WriteBase(const BaseContent& content);

} // namespace OrvaneTools
