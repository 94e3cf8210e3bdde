// A base of responses measured on rings of constant elevation. Any user can supply its bytes, so nothing in them is
// trusted, and reading them takes time and memory in proportion to their size.
#pragma once

#include "engine/filters/base_chunk.h"
#include "engine/filters/ir_base.h"

#include <vector>

namespace OrvaneXPE2 {

class CIRSphericalBase final : public AIR3DBase {
public:
    /// One ring. Points are numbered through all rings, in the order in which they are stored.
    struct Level {
        float angleRad = 0;
        std::size_t firstPoint = 0;
        std::size_t points = 0; ///< at least 1
    };

    /// A failure leaves `base` as it was.
    static Result CreateFromBinBuffer(std::span<const std::byte> buffer, std::shared_ptr<const AIR3DBase>& base);

    /// Takes its own copy of the content; a failure keeps what it had.
    Result FromBinBuffer(std::span<const std::byte> buffer);

    Result CreateFreqWinBase(const FreqWin3DBase::CreationParameters& parameters,
                             std::unique_ptr<FreqWin3DBase::AFreqWin3DBase>& base) const override;

    const IRSphericalBase::RootFields& Root() const { return m_root; }

    /// The entries that the mapping table has for the channels of the mask, unchecked; none without a table.
    const std::optional<std::vector<std::uint32_t>>& Mapping() const { return m_mapping; }

    /// By rising angle.
    std::span<const Level> Levels() const { return m_levels; }

    /// Responses are numbered by point, then by stored channel.
    std::size_t ResponseCount() const { return m_responseEnds.size(); }
    std::span<const float> Response(std::size_t index) const;
    std::size_t LongestResponse() const { return m_longestResponse; }

private:
    class CParser;

    IRSphericalBase::RootFields m_root;
    std::optional<std::vector<std::uint32_t>> m_mapping;
    std::vector<Level> m_levels;
    std::vector<float> m_samples;
    std::vector<std::size_t> m_responseEnds; ///< in `m_samples`
    std::size_t m_longestResponse = 0;
};

} // namespace OrvaneXPE2
