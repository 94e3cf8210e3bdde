/*
 * Lays out a spherical base's responses as a table of spectra, and renders a direction as a
 * weighted mix of the nearest ones. `Create` refuses a base that fails its checks, so that
 * `GetFilter` can index without checking. `BuildSpectrum` and `GetFilter` must agree on the
 * layout: partition by partition, with the responses in the same order in each. The mapping that
 * `GetChannelMapping` fills is what `GetFilter` expects back.
 */
#include "engine/filters/freq_win_spherical_base.h"

#include "engine/filters/partitioner.h"
#include "foundation/log.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2::FreqWin3DBase {
namespace {

using IRSphericalBase::kMirrorFlag;
using Level = CIRSphericalBase::Level;

struct Neighbour {
    std::size_t index = 0;
    double weight = 0;
};

/// The one or two rings, or points of a ring, between which a direction lies.
class CNeighbours {
public:
    // Holds no neighbours, so a loop over it does nothing.
    CNeighbours() = default;
    explicit CNeighbours(std::size_t only) : m_neighbours{{{only, 1}}}, m_count(1) {}
    // The two weights add up to 1, which keeps the mix a linear interpolation.
    CNeighbours(std::size_t first, std::size_t second, double secondWeight)
        : m_neighbours{{{first, 1 - secondWeight}, {second, secondWeight}}}, m_count(2)
    {}

    const Neighbour* begin() const { return m_neighbours.data(); }
    const Neighbour* end() const { return begin() + m_count; }

private:
    std::array<Neighbour, 2> m_neighbours{};
    std::size_t m_count = 0;
};

// Needs the levels in ascending order of angle. A direction beyond the first or last ring takes
// that ring alone; nothing is extrapolated.
CNeighbours NearestLevels(std::span<const Level> levels, double zenithRad)
{
    if (levels.empty())
        return {};
    if (zenithRad <= levels.front().angleRad)
        return CNeighbours(0);
    if (zenithRad >= levels.back().angleRad)
        return CNeighbours(levels.size() - 1);

    // The tests above leave an angle strictly between the outer rings, so both `above - 1` and
    // `above` exist. With rings at 0.5 and 1.0, an angle of 0.6 gives them weights of 0.8 and 0.2.
    const auto above =
        static_cast<std::size_t>(std::ranges::lower_bound(levels, zenithRad, {}, &Level::angleRad) - levels.begin());
    const double lowRad = levels[above - 1].angleRad;
    const double highRad = levels[above].angleRad;
    if (zenithRad == highRad)
        return CNeighbours(above);
    return {above - 1, above, (zenithRad - lowRad) / (highRad - lowRad)};
}

// Measures the azimuth in steps from one point to the next, and wraps round the ring. With 8
// points, 7.25 steps gives point 7 a weight of 0.75 and point 0 one of 0.25. A negative azimuth is
// raised by one turn only, so it must not lie below minus one turn.
CNeighbours NearestPoints(std::size_t points, double azimuthRad)
{
    constexpr double kTurnRad = 2 * std::numbers::pi;
    constexpr double kSnapSteps = kTurnRad / 10000;

    const double steps = (azimuthRad < 0 ? azimuthRad + kTurnRad : azimuthRad) / kTurnRad * static_cast<double>(points);
    const double nearestSteps = std::floor(steps + 0.5);
    const double beyondSteps = steps - nearestSteps;
    const auto nearest = static_cast<std::size_t>(nearestSteps);
    // Within about 0.0006 of a step the point serves alone, which saves mixing a second spectrum
    // of almost no weight. A ring of one point has no second neighbour to offer.
    if (std::abs(beyondSteps) < kSnapSteps || points < 2)
        return CNeighbours(nearest % points);
    // `nearest - 1` cannot wrap below 0: steps are not negative, so a point above them is at least
    // 1.
    return {nearest % points, (beyondSteps > 0 ? nearest + 1 : nearest - 1) % points, std::abs(beyondSteps)};
}

} // namespace

Result CFreqWinSphericalBase::Create(const CIRSphericalBase& source, const CreationParameters& parameters,
                                     std::unique_ptr<AFreqWin3DBase>& base)
{
    // Checked as a local first, then copied to the heap, so `base` is untouched if a check fails.
    // The copy also lets `make_unique` work, as the constructor that takes a source is private.
    const CFreqWinSphericalBase created(source, parameters);
    RETURN_IF_FAILED(created.Initialize());
    return CatchOutOfMemory("OrvaneXPE2::FreqWin3DBase::CFreqWinSphericalBase::Create",
                            [&] { base = std::make_unique<CFreqWinSphericalBase>(created); });
}

Result CFreqWinSphericalBase::Initialize() const
{
    constexpr std::string_view kContext = "OrvaneXPE2::FreqWin3DBase::CFreqWinSphericalBase::Initialize";
    const IRSphericalBase::RootFields& root = m_source.Root();
    if (m_parameters.declaredRate != root.sampleRate)
        return ReportError(kContext, Result::InvalidParameter,
                           u"Impulse response audio frequency is not consistent with the XPE declarator");
    if (!m_source.Mapping())
        return ReportError(kContext, Result::InvalidParameter,
                           u"The IR base does not have a valid channel mapping table");

    // Checked here for every channel, since rendering cannot fail.
    const std::vector<std::uint32_t>& table = *m_source.Mapping();
    // The mirror flag is masked off before the comparison, or each mirrored entry would seem out
    // of range. With 2 stored channels, 0x80000001 is valid: channel 1, mirrored.
    for (std::size_t channel = 0; channel < CountBits(root.channelMask); ++channel) {
        if (channel >= table.size() || (table[channel] & ~kMirrorFlag) >= root.storedChannels)
            return ReportError("OrvaneXPE2::IRSphericalBase::CChanMapTable::GetChannelMapping", Result::OutOfBounds,
                               u"The IR base does not hold mapping information for channel %u", channel);
    }

    // Dividing the limit avoids a product that could overflow. It relies on a partition count of
    // at least 1.
    if (GetPartitionLength() > kMaxSpectraFloats / GetPartitionCount())
        return ReportError(kContext, Result::OutOfBounds, u"The IR base is too large for this stream");
    return Result::Ok;
}

std::size_t CFreqWinSphericalBase::GetPartitionCount() const
{
    // The longest response sets the count for all, so that each has a spectrum in every partition
    // and one offset serves throughout the table.
    return CPartitioner::CountPartitions(m_source.LongestResponse(), m_parameters.declaredRate, m_parameters.specs);
}

void CFreqWinSphericalBase::BuildSpectrum(CPartitioner& partitioner, std::size_t response, std::size_t partition,
                                          std::span<float> table) const
{
    // With 10 responses, response 3 in partition 2 starts 23 spectra into the table.
    partitioner.Transform(
        m_source.Response(response), partition,
        table.subspan(partition * GetPartitionLength() + response * SpectrumLength(), SpectrumLength()));
}

void CFreqWinSphericalBase::GetChannelMapping(std::optional<ChannelMask> streamMask, std::span<int> mapping) const
{
    const ChannelMask baseMask = m_source.Root().channelMask;
    const ChannelMask outputs = streamMask.value_or(baseMask);
    // Ports beyond the stream's channels keep this value, and `GetFilter` skips them.
    std::ranges::fill(mapping, kUnmapped);

    std::size_t channel = 0;
    for (std::size_t port = 0; port < std::min(mapping.size(), CountBits(outputs)); ++channel) {
        if (HasBit(outputs, channel))
            mapping[port++] = GetSBPChannelIndex(channel, baseMask);
        else if (HasBit(baseMask, channel))
            Common::Log(Common::LogLevel::Warning,
                        u"3D cannot be rendered through channel %u in the current stream layout", channel);
    }
    // The loop stops once the ports are filled, so base channels above that point are counted
    // here. With outputs 0b0011 and a base of 0b1111 it stops at channel 2, and 2 channels are
    // reported.
    if (const std::size_t beyond = CountBits(baseMask & ~(Bit(channel) - 1)); beyond != 0)
        Common::Log(Common::LogLevel::Warning, u"%u channels cannot be output", beyond);
}

void CFreqWinSphericalBase::GetFilter(const SphericalCoord& direction, std::span<const int> mapping,
                                      std::span<OutputList> lists) const
{
    // Entries are appended below, so each count must start at 0. Two rings of two points fill at
    // most the 4 entries that a list holds; an unmapped output keeps an empty list.
    std::ranges::fill(lists, OutputList{});
    for (const Neighbour& ring : NearestLevels(m_source.Levels(), direction.fZenith)) {
        const Level& level = m_source.Levels()[ring.index];
        for (const Neighbour& point : NearestPoints(level.points, direction.fAzimuth)) {
            for (std::size_t port = 0; port < lists.size(); ++port) {
                if (mapping[port] == kUnmapped)
                    continue;
                const std::uint32_t entry = (*m_source.Mapping())[mapping[port]];
                // Mirroring negates the azimuth: of 8 points, 2 becomes 6, and the modulo keeps 0
                // at 0.
                const std::size_t index =
                    entry & kMirrorFlag ? (level.points - point.index) % level.points : point.index;
                // `firstPoint` counts the points of the rings before, each with one response per
                // stored channel. With `firstPoint` 8, index 6, 2 stored channels and entry 1,
                // this is 14 * 2 + 1 = 29.
                const std::size_t response =
                    (level.firstPoint + index) * m_source.Root().storedChannels + (entry & ~kMirrorFlag);
                lists[port].entries[lists[port].count++] = {response * SpectrumLength(),
                                                            static_cast<float>(ring.weight * point.weight)};
            }
        }
    }
}

} // namespace OrvaneXPE2::FreqWin3DBase
