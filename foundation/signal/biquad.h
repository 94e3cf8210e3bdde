// Second-order filter sections: their design from musical parameters, and cascades that run them on many channels.
#pragma once

#include "foundation/aligned_buffer.h"
#include "foundation/result.h"

#include <cstdint>
#include <span>

namespace SignalPrimitives {

/// H(z) = (b0 + b1/z + b2/z^2) / (a0 + a1/z + a2/z^2). The default passes its input unchanged.
struct BiQuadTaps {
    float b0 = 1, b1 = 0, b2 = 0;
    float a0 = 1, a1 = 0, a2 = 0;

    bool operator==(const BiQuadTaps&) const = default;
};

enum class BiQuadType : std::uint32_t {
    None,
    LowPass,
    HighPass,
    BandPassSkirt, ///< constant skirt gain; the peak gain is Q
    BandPass,      ///< 0 dB at the peak
    Notch,
    AllPass,
    Peaking,
    LowShelf,
    HighShelf,
};

inline constexpr float kButterworthQ = 0.70710677f;

/// The default is a section that does nothing.
struct BiQuadParameters {
    static constexpr std::uint32_t kShapeIsQ = 1;

    BiQuadType type = BiQuadType::None;
    float frequency = 0; ///< Hz
    /// Q. Without `kShapeIsQ`: the slope of a shelf; the octaves of a band pass, notch or peak.
    float shape = kButterworthQ;
    float gain = 0; ///< dB, for peaks and shelves
    std::uint32_t flags = kShapeIsQ;

    /// After R. Bristow-Johnson's "Audio EQ Cookbook". A refused design leaves `taps` as they were.
    Result GenTaps(double sampleRate, BiQuadTaps& taps) const;
    Result Validate(double sampleRate) const;

    bool operator==(const BiQuadParameters&) const = default;
};

static_assert(sizeof(BiQuadTaps) == 24 && sizeof(BiQuadParameters) == 20);

/// Sections in series on each of several channels, in double precision. Only the constructor allocates.
///
/// Channels run side by side, four for the price of one. Each may have taps of its own and several may read the same
/// input, so both sides of a crossover on n signals are best run as one cascade of 2n channels.
class CBiQuadCascade {
public:
    CBiQuadCascade() = default;
    /// All sections start as the identity.
    CBiQuadCascade(std::size_t sectionCount, std::size_t channelCount);

    /// The most channels that run in the time of `channelCount`.
    static std::size_t ChannelsAtCostOf(std::size_t channelCount);

    std::size_t SectionCount() const { return m_sectionCount; }
    std::size_t ChannelCount() const { return m_channelCount; }

    /// Runs only the first `count` of the sections that it was built with (0 copies). Sections that stay keep their
    /// delay lines, and those that come in start from silence.
    void SetSectionCount(std::size_t count);

    /// Samples after which the ringing of every section has died away by `decayDb`; at most `limit`.
    std::size_t RingFrames(double decayDb, std::size_t limit) const;

    // New taps keep the delay lines, and take over without a burst: the engine cross-fades them in a running stream.

    /// The first `taps.size()` sections of every channel.
    void SetTaps(std::span<const BiQuadTaps> taps);
    void SetTaps(std::size_t section, const BiQuadTaps& taps);
    void SetChannelTaps(std::size_t channel, std::size_t section, const BiQuadTaps& taps);

    /// Empties the delay lines.
    void Clear();

    /// Gives `channel` the delay lines of a channel of `source`. Sections that `source` lacks are left as they are.
    void CopyDelayLines(std::size_t channel, const CBiQuadCascade& source, std::size_t sourceChannel);

    /// Filters `count` samples of the first `outputs.size()` channels. An output may be its channel's input if no
    /// other channel reads that. Samples that are not finite spoil only the call that brings them.
    void Process(std::span<const float* const> inputs, std::span<float* const> outputs, std::size_t count);

private:
    std::size_t m_sectionCount = 0;
    std::size_t m_channelCount = 0;
    std::size_t m_rowLength = 0;
    Common::AlignedVector<double> m_taps;
    Common::AlignedVector<double> m_delays;
};

} // namespace SignalPrimitives
