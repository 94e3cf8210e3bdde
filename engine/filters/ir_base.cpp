#include "engine/filters/ir_base.h"

#include <algorithm>

namespace OrvaneXPE2 {
namespace {

using namespace FreqWin3DBase;

class CEmptyFreqWinBase final : public AFreqWin3DBase {
public:
    // One rather than 0, because callers divide by the count; the zero length still leaves the
    // table empty.
    std::size_t GetPartitionCount() const override { return 1; }
    std::size_t GetPartitionLength() const override { return 0; }
    std::size_t GetResponseCount() const override { return 0; }
    void BuildSpectrum(CPartitioner& /*partitioner*/, std::size_t /*response*/, std::size_t /*partition*/,
                       std::span<float> /*table*/) const override
    {}

    void GetChannelMapping(std::optional<ChannelMask> /*streamMask*/, std::span<int> mapping) const override
    {
        // Not `kUnmapped`, so no output is marked as lacking responses.
        std::ranges::fill(mapping, 0);
    }

    void GetFilter(const SphericalCoord& /*direction*/, std::span<const int> /*mapping*/,
                   std::span<OutputList> lists) const override
    {
        std::ranges::fill(lists, OutputList{});
    }
};

} // namespace

const CEmptyIR3DBase& CEmptyIR3DBase::Instance()
{
    // Made once, on first use, and kept until the program ends, so sources can refer to it without
    // owning it.
    static const CEmptyIR3DBase instance;
    return instance;
}

// Accepts any rate and layout; only a lack of memory makes it fail.
Result CEmptyIR3DBase::CreateFreqWinBase(const CreationParameters& /*parameters*/,
                                         std::unique_ptr<AFreqWin3DBase>& base) const
{
    return CatchOutOfMemory("OrvaneXPE2::CEmptyIR3DBase::CreateFreqWinBase",
                            [&] { base = std::make_unique<CEmptyFreqWinBase>(); });
}

} // namespace OrvaneXPE2
