// A unit's filter data: as it is stored, and as its kernel reads it in one stream.
#pragma once

#include "engine/filters/ir_base.h"
#include "engine/filters/packed_taps.h"
#include "foundation/aligned_buffer.h"

namespace OrvaneXPE2 {

/// What a processor kind needs of its unit's filter.
enum class EFilterData { None = 0, Partitions = 1, Base3D = 2 };

/// The content of a data set: the taps of a response, packed or not, or a base. Never changed while it is the data
/// set's, so that its identity serves as its version.
struct FilterSource {
    std::shared_ptr<Common::AlignedVector<float>> taps;
    std::shared_ptr<const APackedTaps> packed;
    std::shared_ptr<const AIR3DBase> base;

    bool operator==(const FilterSource&) const = default;
};

struct FormatJob {
    FilterSource source;
    std::uint32_t sourceRate = 0;
    SBPAudioSpecs specs;

    bool operator==(const FormatJob&) const = default;
};

/// Packed spectra at the stream's rate, cut into partitions of one block.
struct FormattedFilter {
    std::span<const float> Partition(std::size_t block) const
    {
        return std::span(spectra).subspan(block * partitionLength, partitionLength);
    }

    std::size_t Length() const { return blocks * partitionLength; }

    FormatJob job; ///< what this was made from
    std::size_t blocks = 1;
    std::size_t partitionLength = 0;                     ///< in floats
    std::unique_ptr<FreqWin3DBase::AFreqWin3DBase> base; ///< for `EFilterData::Base3D`
    Common::UnsetAlignedVector<float> spectra;           ///< its pages are touched as it is filled
};

} // namespace OrvaneXPE2
