/*
 * Builds a bi-quad cascade with one section per band, each band at twice the frequency of the one
 * before. How many bands there are follows from the user's frequency bounds, the sample rate and
 * the static limit, and GetNumBands is the one place that works it out. Validate uses it to decide
 * which gains to check and Configure to decide which sections to set, so the two agree for the
 * same layout. The base class does the filtering.
 */
#include "engine/processors/filters/equalizer.h"

#include "engine/processors/filters/cascade_processor.h"

#include <algorithm>
#include <cmath>

namespace OrvaneXPE2::SBP::Equalizer {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties{.input = kSig_Wave, .canBypass = true};
// The lowest band is a low shelf and the highest a high shelf, so there must be one of each.
constexpr std::size_t kMinBands = 2;
constexpr float kMaxGainDb = 12;

std::size_t MaxBands(const SBPLayoutHead& head)
{
    const auto* statics = head.Static<StaticSettings>();
    // A unit without static settings gets the defaults, hence 8 bands. The value is returned as it
    // was given; ValidateSpecs checks its range.
    return (statics ? *statics : StaticSettings{}).nMaxBands;
}

struct UnitInstanceData {
    // Built for the largest number of bands, since new settings can change how many are in use.
    explicit UnitInstanceData(const SBPLayout& layout) : cascade(MaxBands(layout), layout.inputs.count) {}

    void Configure(const UserSettings& settings, const SBPLayout& layout)
    {
        const std::size_t bands = settings.GetNumBands(layout);
        cascade.SetSectionCount(bands);
        for (std::size_t band = 0; band < bands; ++band) {
            // With 8 bands, band 0 is the low shelf, bands 1 to 6 are peaks and band 7 is the high
            // shelf. When the number of bands changes, the high shelf moves to the new last band.
            const BiQuadType type = band == 0           ? BiQuadType::LowShelf
                                    : band + 1 == bands ? BiQuadType::HighShelf
                                                        : BiQuadType::Peaking;
            // The shift cannot overflow, because GetNumBands counts only bands whose frequency
            // lies below a 32-bit limit.
            const BiQuadParameters parameters{.type = type,
                                              .frequency = static_cast<float>(settings.uMinFreq << band),
                                              .gain = settings.afDBGain[band]};
            if (BiQuadTaps taps; !Failed(parameters.GenTaps(layout.specs.uAudioFrequency, taps)))
                cascade.SetTaps(band, taps);
        }
    }

    CBiQuadCascade cascade;
};

class CProcessor final : public ACascadeProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        constexpr std::string_view kStaticsContext = "OrvaneXPE2::SBP::Equalizer::StaticSettings::Validate";
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::Equalizer::CProcessor::ValidateSpecs", u"Equalizer");
        if (MaxBands(layout) < kMinBands)
            return ReportError(kStaticsContext, Result::InvalidParameter,
                               u"Maximum number of frequency bands should be > 1");
        // The gains are stored in an array of kMaxBands entries, one for each possible band.
        if (MaxBands(layout) > kMaxBands)
            return ReportError(kStaticsContext, Result::InvalidParameter,
                               u"Equalizer does not accept more than %u frequency bands", kMaxBands);
        return Result::Ok;
    }
};

} // namespace

std::size_t UserSettings::GetNumBands(const SBPLayoutHead& head) const
{
    const std::uint32_t limitHz = std::min(uMaxFreq, head.specs.uAudioFrequency / 2);
    const std::size_t most = std::min(MaxBands(head), kMaxBands);
    std::size_t bands = 0;
    // The shift is done in 64 bits, where even a 32-bit frequency moved by the largest step, 31,
    // still fits. From 125 Hz, with bounds up to 20000 Hz, a rate of 48000 allows 8 bands, the
    // last at 16000 Hz. A rate of 16000 allows 6, as the seventh would lie exactly at the limit of
    // 8000 Hz.
    while (bands < most && (std::uint64_t{uMinFreq} << bands) < limitHz)
        ++bands;
    return bands;
}

Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::Equalizer::UserSettings::Validate";
    if (uMinFreq == 0 || uMinFreq >= uMaxFreq)
        return ReportError(kContext, Result::InvalidParameter, u"Invalid Equalizer frequency bounds");

    // Only the gains in use are checked; the entries beyond them may hold anything. Bounds of 125
    // and 250 Hz leave a single band and are refused.
    const std::span<const float> gainsDb = std::span(afDBGain).first(GetNumBands(head));
    if (gainsDb.size() < kMinBands)
        return ReportError("OrvaneXPE2::SBP::Equalizer::UserSettings::GetNumBands", Result::InvalidParameter,
                           u"Not enough Equalizer frequency bands");
    // Written as "at most" so that a NaN gain fails the test.
    if (!std::ranges::all_of(gainsDb, [](float gainDb) { return std::abs(gainDb) <= kMaxGainDb; }))
        return ReportError(kContext, Result::InvalidParameter, u"dB gain is out of range");
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::Equalizer::UserSettings",
                         {{u"uMinFreq", &UserSettings::uMinFreq},
                          {u"uMaxFreq", &UserSettings::uMaxFreq},
                          {u"afDBGain", &UserSettings::afDBGain}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::Equalizer
