// Three-dimensional impulse-response bases: responses for directions around the listener, and their form in the
// frequency domain for one stream.
#pragma once

#include "engine/filters/partitioner.h"
#include "engine/framework/signal_types.h"
#include "foundation/result.h"

#include <memory>
#include <optional>
#include <span>

namespace OrvaneXPE2 {
namespace FreqWin3DBase {

/// 256 MiB: the most that a base's table, or a unit that renders it, may take.
inline constexpr std::size_t kMaxSpectraFloats = (std::size_t{256} << 20) / sizeof(float);

struct CreationParameters {
    std::uint32_t declaredRate = 0; ///< of the responses, as the graph declares it
    SBPAudioSpecs specs;            ///< of the stream
};

/// The spectra to mix for one output, each by its offset in floats within a partition of the spectra table.
struct OutputList {
    static constexpr std::size_t kMaxEntries = 4;

    struct Entry {
        std::size_t offset = 0;
        float weight = 0;
    };

    std::span<const Entry> Entries() const { return std::span(entries).first(count); }

    std::size_t count = 0;
    std::array<Entry, kMaxEntries> entries{};
};

/// In a channel mapping: an output for which the base has no responses.
inline constexpr int kUnmapped = -1;

/// A base prepared for one stream. It refers to the base that made it, which must outlive it.
class AFreqWin3DBase {
public:
    virtual ~AFreqWin3DBase() = default;

    /// At least 1.
    virtual std::size_t GetPartitionCount() const = 0;

    /// Floats in one partition of the spectra table.
    virtual std::size_t GetPartitionLength() const = 0;

    /// Each response has a spectrum in every partition of the table.
    virtual std::size_t GetResponseCount() const = 0;

    /// Writes the spectrum of one response in one partition of the table, which is of all partitions.
    virtual void BuildSpectrum(CPartitioner& partitioner, std::size_t response, std::size_t partition,
                               std::span<float> table) const = 0;

    /// Gives each output its channel of the base; without a stream mask the outputs are the base's own channels.
    virtual void GetChannelMapping(std::optional<ChannelMask> streamMask, std::span<int> mapping) const = 0;

    /// Gives each output the spectra that render `direction`, which has been clamped.
    virtual void GetFilter(const SphericalCoord& direction, std::span<const int> mapping,
                           std::span<OutputList> lists) const = 0;
};

} // namespace FreqWin3DBase

/// Immutable once made, so that any number of streams can share one.
class AIR3DBase {
public:
    virtual ~AIR3DBase() = default;

    /// Checks the base against a stream, and gives the object that builds its spectra. Builds none itself.
    virtual Result CreateFreqWinBase(const FreqWin3DBase::CreationParameters& parameters,
                                     std::unique_ptr<FreqWin3DBase::AFreqWin3DBase>& base) const = 0;
};

/// What a graph declares until a real base is installed; it renders silence.
class CEmptyIR3DBase final : public AIR3DBase {
public:
    static const CEmptyIR3DBase& Instance();

    Result CreateFreqWinBase(const FreqWin3DBase::CreationParameters& parameters,
                             std::unique_ptr<FreqWin3DBase::AFreqWin3DBase>& base) const override;
};

} // namespace OrvaneXPE2
