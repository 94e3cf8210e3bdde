#include "engine/filters/spherical_base.h"

#include "engine/filters/freq_win_spherical_base.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2 {

using namespace IRSphericalBase;

class CIRSphericalBase::CParser {
public:
    CParser(std::span<const std::byte> buffer, CIRSphericalBase& base)
        : m_buffer(buffer), m_unclaimed(buffer.data()), m_base(base)
    {}

    Result Parse()
    {
        if (m_buffer.size() < sizeof(ChunkHeader) + sizeof(RootFields))
            return Refuse(u"The IR base is shorter than its header");
        std::memcpy(&m_base.m_root, m_buffer.data() + sizeof(ChunkHeader), sizeof(RootFields));
        m_base.m_samples.reserve(m_buffer.size() / sizeof(float));

        const CChunk root = *CChunk::At(m_buffer);
        if (const std::optional<CChunk> table = root.FindChild(EChunkTag::Mapping))
            ReadMapping(*table);
        for (auto elevation = root.FindChild(EChunkTag::Elevation); elevation; elevation = elevation->Next())
            RETURN_IF_FAILED(ReadElevation(*elevation));

        // Rings at the same angle stay in their stored order.
        std::ranges::sort(m_base.m_levels, {},
                          [](const Level& level) { return std::pair(level.angleRad, level.firstPoint); });
        return Result::Ok;
    }

private:
    static constexpr std::string_view kContext = "OrvaneXPE2::CIRSphericalBase::Parse";

    static Result Refuse(const char16_t* reason) { return ReportError(kContext, Result::InvalidParameter, reason); }

    /// Each chunk must lie behind all that were read before it. Shared chunks would let a small buffer stand for a
    /// vast base.
    Result Claim(const CChunk& chunk, std::size_t fieldBytes)
    {
        if (chunk.Start() < m_unclaimed)
            return Refuse(u"The IR base has overlapping chunks");
        m_unclaimed = chunk.Start() + sizeof(ChunkHeader) + fieldBytes;
        return Result::Ok;
    }

    void ReadMapping(const CChunk& table)
    {
        std::vector<std::uint32_t>& mapping = m_base.m_mapping.emplace();
        for (std::size_t i = 0; i < CountBits(m_base.m_root.channelMask); ++i) {
            if (const auto entry = table.Field<std::uint32_t>(i))
                mapping.push_back(*entry);
        }
    }

    Result ReadElevation(const CChunk& elevation)
    {
        if (!elevation.FirstChild())
            return ReportError(kContext, Result::OutOfBounds, u"Empty level set");
        const std::optional<float> angleRad = elevation.Field<float>();
        if (!angleRad || !std::isfinite(*angleRad))
            return Refuse(u"An elevation of the IR base has no finite angle");
        RETURN_IF_FAILED(Claim(elevation, sizeof(float)));

        std::vector<Level>& levels = m_base.m_levels;
        levels.push_back({*angleRad, levels.empty() ? 0 : levels.back().firstPoint + levels.back().points});
        for (auto point = elevation.FirstChild(); point; point = point->Next()) {
            ++levels.back().points;
            RETURN_IF_FAILED(ReadPoint(*point));
        }
        return Result::Ok;
    }

    Result ReadPoint(const CChunk& point)
    {
        RETURN_IF_FAILED(Claim(point, 0));
        std::size_t channels = 0;
        for (auto response = point.FirstChild(); response; response = response->Next(), ++channels)
            RETURN_IF_FAILED(ReadResponse(*response));

        if (channels != m_base.m_root.storedChannels)
            return ReportError(kContext, Result::InvalidParameter,
                               u"Point %u of elevation %u has %u channels (%u expected)", m_base.m_levels.back().points,
                               m_base.m_levels.size(), channels, m_base.m_root.storedChannels);
        return Result::Ok;
    }

    Result ReadResponse(const CChunk& response)
    {
        // Field 0 is the count, so the last sample is field `count`.
        const std::optional<std::uint32_t> count = response.Field<std::uint32_t>();
        if (!count || !response.Field<float>(*count))
            return ReportError("OrvaneXPE2::IRSphericalBase::CPointIR::Validate", Result::OutOfBounds,
                               u"Invalid number of samples");
        RETURN_IF_FAILED(Claim(response, sizeof(*count) + *count * sizeof(float)));

        for (std::size_t i = 1; i <= *count; ++i) {
            const float sample = *response.Field<float>(i);
            if (!std::isfinite(sample))
                return Refuse(u"The IR base has a sample that is not finite");
            m_base.m_samples.push_back(sample);
        }
        m_base.m_responseEnds.push_back(m_base.m_samples.size());
        m_base.m_longestResponse = std::max<std::size_t>(m_base.m_longestResponse, *count);
        return Result::Ok;
    }

    std::span<const std::byte> m_buffer;
    const std::byte* m_unclaimed;
    CIRSphericalBase& m_base;
};

Result CIRSphericalBase::CreateFromBinBuffer(std::span<const std::byte> buffer, std::shared_ptr<const AIR3DBase>& base)
{
    return CatchOutOfMemory("OrvaneXPE2::CIRSphericalBase::CreateFromBinBuffer", [&] {
        auto created = std::make_shared<CIRSphericalBase>();
        RETURN_IF_FAILED(created->FromBinBuffer(buffer));
        base = std::move(created);
        return Result::Ok;
    });
}

Result CIRSphericalBase::FromBinBuffer(std::span<const std::byte> buffer)
{
    return CatchOutOfMemory("OrvaneXPE2::CIRSphericalBase::FromBinBuffer", [&] {
        CIRSphericalBase parsed;
        RETURN_IF_FAILED(CParser(buffer, parsed).Parse());
        *this = std::move(parsed);
        return Result::Ok;
    });
}

Result CIRSphericalBase::CreateFreqWinBase(const FreqWin3DBase::CreationParameters& parameters,
                                           std::unique_ptr<FreqWin3DBase::AFreqWin3DBase>& base) const
{
    return FreqWin3DBase::CFreqWinSphericalBase::Create(*this, parameters, base);
}

std::span<const float> CIRSphericalBase::Response(std::size_t index) const
{
    return std::span(m_samples).first(m_responseEnds[index]).subspan(index == 0 ? 0 : m_responseEnds[index - 1]);
}

} // namespace OrvaneXPE2
