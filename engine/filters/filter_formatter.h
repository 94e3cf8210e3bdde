// Filter formatters turn a data set into the form that a processor consumes in one stream.
#pragma once

#include "engine/filters/formatted_filter.h"

namespace OrvaneXPE2 {

/// How a graph declares the static data of a data set.
enum class EFilterSourceType : std::uint32_t {
    Taps = 0,        ///< a `FirDataHeader`
    Unformatted = 1, ///< has no formatter, and no processor takes it
    Base3D = 2,      ///< an `AIR3DBase` that outlives the graph
};

struct FirDataHeader {
    std::uint64_t count = 0;
    const float* taps = nullptr;
    bool copy = false; ///< of no consequence: a data set always holds its own taps
};

/// Stateless; one for each source type.
class AFilterFormatter {
public:
    virtual EFilterData ProducedKind() const = 0;

    /// Makes a data set's content from its declared static data. May allocate.
    virtual Result Adopt(std::span<const std::byte> staticData, FilterSource& source) const = 0;

    /// Checks `filter.job` and sizes the result, which is cheap.
    virtual Result Prepare(FormattedFilter& filter) const = 0;

    /// Formatting a prepared filter takes this many steps, each about as dear as transforming one partition, so that
    /// it can be spread over several audio calls.
    virtual std::size_t CountSteps(const FormattedFilter& filter) const = 0;

    /// Fills the part of the spectra that is `step`'s, with a partitioner made for the filter; `taps` are the
    /// source's, unpacked. It cannot fail.
    virtual void FormatStep(FormattedFilter& filter, std::span<const float> taps, CPartitioner& partitioner,
                            std::size_t step) const = 0;

protected:
    ~AFilterFormatter() = default;
};

/// Null for `EFilterSourceType::Unformatted`.
const AFilterFormatter* GetFilterFormatter(EFilterSourceType type);

} // namespace OrvaneXPE2
