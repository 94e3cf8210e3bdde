/*
 * Runs each channel through a cascade of second-order sections whose number the static settings
 * fix. InitUserSettings sizes the one list that those settings select, Validate holds later user
 * settings to that size, and Configure turns the list into taps for the cascade. The base class
 * calls Configure on a reset and on a settings change, and drives the filtering itself. The static
 * settings must be present for all of this; InitUserSettings reports an error when they are not.
 */
#include "engine/processors/filters/biquad.h"

#include "engine/processors/filters/cascade_processor.h"

#include <algorithm>
#include <cmath>

namespace SignalPrimitives {

Common::CTypeInfo Describe(Common::Tag<BiQuadTaps> tag)
{
    return DescribeClass(tag, u"SignalPrimitives::BiQuadTaps",
                         {{u"b0", &BiQuadTaps::b0},
                          {u"b1", &BiQuadTaps::b1},
                          {u"b2", &BiQuadTaps::b2},
                          {u"a0", &BiQuadTaps::a0},
                          {u"a1", &BiQuadTaps::a1},
                          {u"a2", &BiQuadTaps::a2}});
}

Common::CTypeInfo Describe(Common::Tag<BiQuadType> tag)
{
    return DescribeEnum(tag, u"SignalPrimitives::BiQuadType",
                        {{u"None", BiQuadType::None},
                         {u"LowPass", BiQuadType::LowPass},
                         {u"HighPass", BiQuadType::HighPass},
                         {u"BandPassSkirt", BiQuadType::BandPassSkirt},
                         {u"BandPass", BiQuadType::BandPass},
                         {u"Notch", BiQuadType::Notch},
                         {u"AllPass", BiQuadType::AllPass},
                         {u"Peaking", BiQuadType::Peaking},
                         {u"LowShelf", BiQuadType::LowShelf},
                         {u"HighShelf", BiQuadType::HighShelf}});
}

Common::CTypeInfo Describe(Common::Tag<BiQuadParameters> tag)
{
    return DescribeClass(tag, u"SignalPrimitives::BiQuadParameters",
                         {{u"type", &BiQuadParameters::type},
                          {u"frequency", &BiQuadParameters::frequency},
                          {u"shape", &BiQuadParameters::shape},
                          {u"gain", &BiQuadParameters::gain},
                          {u"flags", &BiQuadParameters::flags}});
}

} // namespace SignalPrimitives

namespace OrvaneXPE2::SBP::BiQuad {
namespace {

using namespace SignalPrimitives;

constexpr std::u16string_view kName = u"BiQuad";
constexpr ProcessorProperties kProperties{
    .appliesGain = true, .input = kSig_Wave, .output = kSig_Wave, .canBypass = true};

/// How many sections the user settings' list of `type` has.
std::size_t CountOf(EBiQuadType type, const StaticSettings& statics)
{
    // With `Parameters` and 3 sections this gives 0 for `Taps` and 3 for `Parameters`. A type
    // outside the enumeration gives 0 for both, and ValidateSpecs refuses it.
    return statics.eBiQuadType == type ? statics.nBiQuads : 0;
}

// A section that passes its input through, with b0 and a0 at 1 and the rest at 0, is usable. A
// pure one-sample delay, with b1 and a0 at 1, is not, because b0 must be nonzero as well. Infinite
// and NaN taps are refused because a recursive filter would keep feeding the damage back into its
// own output.
bool IsUsable(const BiQuadTaps& taps)
{
    const auto all = {taps.b0, taps.b1, taps.b2, taps.a0, taps.a1, taps.a2};
    return taps.b0 != 0 && taps.a0 != 0 && std::ranges::all_of(all, [](float tap) { return std::isfinite(tap); });
}

struct UnitInstanceData {
    // The numbers of sections and channels are settled here; Configure replaces only the taps.
    explicit UnitInstanceData(const SBPLayout& layout)
        : cascade(layout.Static<StaticSettings>()->nBiQuads, layout.inputs.count)
    {}

    void Configure(const UserSettings& settings, const SBPLayout& layout)
    {
        // Validate has made sure that one of the two lists is empty, so the taps come either from
        // this call or from the loop, never from both.
        cascade.SetTaps(settings.aTaps);
        for (std::size_t section = 0; section < settings.aParameters.size(); ++section) {
            BiQuadTaps taps;
            // The rate is the one that Validate checked these parameters against, so settings must
            // have passed it for the same layout before they get here.
            Ignore(settings.aParameters[section].GenTaps(layout.specs.uAudioFrequency, taps)); // validated
            cascade.SetTaps(section, taps);
        }
    }

    CBiQuadCascade cascade;
};

class CProcessor final : public ACascadeProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result InitUserSettings(const CSBPStaticSettings& staticSettings, UserSettings& settings) const override
    {
        constexpr std::string_view kContext = "OrvaneXPE2::SBP::BiQuad::InitAllocUserSettings";
        const auto* statics = staticSettings.Get<StaticSettings>();
        if (!statics)
            return ReportError(kContext, Result::InvalidParameter, u"Static settings are mandatory for bi-quads");
        // `resize` answers a length beyond max_size with std::length_error rather than
        // std::bad_alloc, so such a count is turned into an out-of-memory result beforehand.
        if (statics->nBiQuads > settings.aTaps.max_size())
            return ReportError(kContext, Result::OutOfMemory);
        return CatchOutOfMemory(kContext, [&] {
            settings.aTaps.resize(CountOf(EBiQuadType::Taps, *statics));
            settings.aParameters.resize(CountOf(EBiQuadType::Parameters, *statics));
        });
    }

    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        constexpr std::string_view kStaticsContext = "OrvaneXPE2::SBP::BiQuad::StaticSettings::Validate";
        const StaticSettings& statics = *layout.Static<StaticSettings>();
        if (statics.nBiQuads == 0)
            return ReportError(kStaticsContext, Result::InvalidParameter, u"Invalid number of Biquads.");
        // An enumeration can hold any value of its underlying type, so the range is checked.
        // `Parameters` is the last enumerator; one added after it has to move this bound.
        if (statics.eBiQuadType > EBiQuadType::Parameters)
            return ReportError(kStaticsContext, Result::InvalidParameter, u"Invalid bi-quad type.");
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::BiQuad::CProcessor::ValidateSpecs", kName);
        return Result::Ok;
    }
};

} // namespace

Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::BiQuad::CProcessor::ValidateSettings";
    const StaticSettings& statics = *head.Static<StaticSettings>();
    // Both lists are compared, so entries in the list that the type does not select are an error
    // too. For `Taps` with 2 sections, aTaps must hold 2 entries and aParameters none. Configure
    // relies on this: it sets one section per entry, and the cascade was built for nBiQuads of
    // them.
    if (aTaps.size() != CountOf(EBiQuadType::Taps, statics) ||
        aParameters.size() != CountOf(EBiQuadType::Parameters, statics))
        return ReportError(kContext, Result::InvalidParameter, u"Invalid size of %s block processor user settings",
                           kName);
    if (!std::ranges::all_of(aTaps, IsUsable))
        return ReportError(kContext, Result::InvalidParameter, u"Invalid BiQuad taps");
    for (const BiQuadParameters& parameters : aParameters)
        RETURN_IF_FAILED(parameters.Validate(head.specs.uAudioFrequency));
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::BiQuad::UserSettings",
                         {{u"aTaps", &UserSettings::aTaps}, {u"aParameters", &UserSettings::aParameters}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::BiQuad
