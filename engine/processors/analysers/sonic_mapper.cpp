/*
 * Turns the spectra of the input ports into one direction and one directional power per bin, and
 * lets several mappers gather these into bars. Reset builds what depends on the settings: speaker
 * vectors, cadence, mappers and the list of their bars. Process then works only on the blocks that
 * the cadence picks: LocateBins fills the powers and the bar of each bin, each mapper in use
 * analyses them, and the callback gets the bars. The validators below keep the limits that Reset
 * and the mappers rely on, such as no more mappers than were allocated.
 */
#include "engine/processors/analysers/sonic_mapper.h"

#include "engine/framework/processor_template.h"
#include "engine/processors/analysers/domain_mapper.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <cmath>

namespace OrvaneXPE2::SBP::SonicMapper {
namespace {

using namespace SignalPrimitives;

constexpr std::u16string_view kName = u"SonicMapper";

// Everything is allocated here for the largest settings, one barOfBin entry per bin and
// nMaxMappers mappers, so that Reset can reuse the mappers and fill results without the list
// growing.
struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout) : barOfBin(layout.BlockFrames() + 1)
    {
        const StaticSettings& statics = *layout.Static<StaticSettings>();
        mappers.assign(statics.nMaxMappers, CDomainMapper(layout.specs, statics.nMaxBars));
        results.reserve(statics.nMaxMappers);
    }

    SpeakerDirections speakers;
    CAnalysisCadence cadence;
    std::vector<std::uint32_t> barOfBin;
    std::vector<CDomainMapper> mappers;
    std::vector<std::span<const BarRecord>> results; ///< of the mappers in use
};

class CProcessor final
    : public ASignalBlockProcessorT<ProcessorTraitsT<kRadarProperties, UserSettings, UnitInstanceData>> {
    // Lowers the default bar count to what the unit allows, as UserSettings::Validate would reject
    // a larger one. Without static settings the default stays and the result is still Ok.
    Result InitUserSettings(const CSBPStaticSettings& staticSettings, UserSettings& settings) const override
    {
        if (const auto* statics = staticSettings.Get<StaticSettings>())
            settings.nBars = std::min(settings.nBars, statics->nMaxBars);
        return Result::Ok;
    }

    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        return ValidateRadarSpecs<StaticSettings>("OrvaneXPE2::SBP::SonicMapper::CProcessor::ValidateSpecs", kName,
                                                  layout);
    }

    // Counts powers, x and y, plus the arrays that Analyse takes, each with a value per bin.
    // Another Take in Process or LocateBins must be added to the 3.
    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(3 + CDomainMapper::kScratchArrays, layout.BlockFrames() + 1);
    }

    // Reset looks up this same table with the same order, so the two must change together.
    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        needs.Add(ETable::SquaredSineWindow, layout.specs.FrameOrder());
    }

    // The cadence must be set before the mappers, which are configured with its interval. The list
    // of results is rebuilt after each Configure, because its spans point into the mappers' own
    // bars. Mappers beyond those in the settings keep their old state but are not in results, so
    // Process passes them by.
    void Reset(const Context& context) const override
    {
        const UserSettings& settings = context.Settings();
        UnitInstanceData& state = context.UnitData();
        state.speakers = LocateSpeakers(settings.afChanAngles, context.Layout().inputs.mask);
        state.cadence = CAnalysisCadence(settings.targetNotifInterval, context.Specs());
        state.results.clear();
        for (std::size_t i = 0; i < settings.mappers.size(); ++i) {
            // The index stays in range because UserSettings::Validate limits the number of mappers
            // to nMaxMappers.
            state.mappers[i].Configure(settings.mappers[i], settings.nBars, state.cadence.IntervalSec(),
                                       context.Tables().Table(ETable::SquaredSineWindow, context.Specs().FrameOrder()));
            state.results.push_back(state.mappers[i].Bars());
        }
    }

    void Process(const Context& context) const override
    {
        UnitInstanceData& state = context.UnitData();
        // A change of settings is applied before the cadence is asked, since Reset replaces the
        // cadence. Blocks that get no turn are dropped, not accumulated: the powers come from the
        // current block alone.
        if (context.TakeSettingsChange())
            Reset(context);
        if (!state.cadence.TakeTurn(context.Clock().SamplesSinceRestart()))
            return;

        CScratch scratch = context.Scratch();
        const std::span<float> powers = scratch.Take(state.barOfBin.size());
        LocateBins(context, powers, scratch);
        for (std::size_t i = 0; i < state.results.size(); ++i)
            state.mappers[i].Analyse(powers, state.barOfBin, scratch);
        context.Layout().Static<StaticSettings>()->notifCallback(context.Layout().callbackContext, state.results);
    }

    /// Adds up each bin's powers as vectors that point at their speakers: the sum gives its bar and its directional
    /// power. A mapper's weight only scales that sum, so all of them share it.
    static void LocateBins(const Context& context, std::span<float> powers, CScratch scratch)
    {
        UnitInstanceData& state = context.UnitData();
        const std::span<float> x = scratch.Take(powers.size());
        const std::span<float> y = scratch.Take(powers.size());
        Zero(x);
        Zero(y);
        for (std::size_t port = 0; port < context.InputCount(); ++port) {
            if (context.Layout().inputs.IsMuted(port))
                continue;
            // Until the loop ends, powers holds the spectrum of one port at a time; only
            // afterwards does it receive the result. Muted ports add nothing.
            PowerSpectrum(context.Input(port), powers);
            AddScaled(powers, state.speakers[port].x, x);
            AddScaled(powers, state.speakers[port].y, y);
        }
        // With speakers at (1, 0) and (0, 1), powers of 3 and 4 give a directional power of 5,
        // while equal powers from opposite speakers cancel to 0. This must precede the angles,
        // which overwrite x.
        Magnitude(x, y, powers);

        const std::span<float> angles = x;
        Atan2(y, x, angles);
        AssignBars(angles, context.Settings().nBars, state.barOfBin);
    }
};

} // namespace

Result StaticSettings::Validate() const
{
    return ValidateMembers("OrvaneXPE2::SBP::SonicMapper::StaticSettings::Validate",
                           {{nMaxBars >= 4, u"nMaxBars"}, {notifCallback != nullptr, u"notifCallback"}});
}

// The sum a0 + a1 + a2 is the denominator at z = 1, so a filter with a pole at 0 Hz is rejected:
// 1, -2, 1 adds up to 0. Adding the other coefficients lets one isfinite test cover all six, as an
// infinity or NaN in any of them carries through the sum.
Result BiQuadCoef::Validate() const
{
    const double denominatorAtDc = a0 + a1 + a2;
    if (a0 == 0 || b0 == 0 || denominatorAtDc == 0 || !std::isfinite(denominatorAtDc + b0 + b1 + b2))
        return ReportError("OrvaneXPE2::SBP::SonicMapper::BiQuadCoef::Validate", Result::InvalidParameter,
                           u"Invalid BiQuad coefficients");
    return Result::Ok;
}

// Returns at the first failure. Each test states what must hold, so a NaN level or time fails as
// well, because comparisons with it are false.
Result MapperDomainConfig::Validate() const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::SonicMapper::MapperDomainConfig::Validate";
    const auto requireOrder = [&](bool ordered, std::u16string_view lower, std::u16string_view upper) {
        return ordered ? Result::Ok
                       : ReportError(kContext, Result::OutOfBounds, u"%s and %s are incompatible", lower, upper);
    };

    // The count must be checked before the loop, since taking more than kMaxBiquads elements from
    // the span would be undefined. Unused entries are not checked, so they may stay at their zero
    // defaults.
    RETURN_IF_FAILED(ValidateMembers(kContext, {{nBiquads <= kMaxBiquads, u"nBiquads"}}));
    for (const BiQuadCoef& biquad : std::span(biquads).first(nBiquads))
        RETURN_IF_FAILED(biquad.Validate());

    RETURN_IF_FAILED(ValidateMembers(kContext, {{uColdFreq >= 10, u"uColdFreq"}}));
    // The orders are strict, so no span is empty: 1000 to 1000 Hz fails, and so does an fRefdB
    // equal to fMindB or fMaxdB. The defaults of -70, -40 and 0 dB pass.
    RETURN_IF_FAILED(requireOrder(uColdFreq < uHotFreq, u"uColdFreq", u"uHotFreq"));
    RETURN_IF_FAILED(ValidateMembers(kContext, {{uHotFreq <= 24000, u"uHotFreq"}, {fMindB >= -128, u"fMindB"}}));
    RETURN_IF_FAILED(requireOrder(fMindB < fRefdB, u"fMindB", u"fRefdB"));
    RETURN_IF_FAILED(requireOrder(fRefdB < fMaxdB, u"fRefdB", u"fMaxdB"));
    return ValidateMembers(kContext, {{fMaxdB <= 32, u"fMaxdB"},
                                      {fRefVal > 0 && fRefVal < 1, u"fRefVal"},
                                      {fTempSmoothTime > 0, u"fTempSmoothTime"},
                                      {fPeakSmoothTime > 0, u"fPeakSmoothTime"},
                                      {discrLvl <= 6, u"discrLvl"},
                                      {fMinVal >= 0 && fMinVal < 1, u"fMinVal"}});
}

// The limits come from the static settings, so these must be present before anything else can be
// checked. At least one mapper is required.
Result UserSettings::Validate(const SBPLayoutHead& head) const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::SonicMapper::UserSettings::Validate";
    const auto* statics = head.Static<StaticSettings>();
    if (!statics)
        return ReportMissingStaticSettings(kContext, kName);

    RETURN_IF_FAILED(
        ValidateMembers(kContext, {{!mappers.empty() && mappers.size() <= statics->nMaxMappers, u"nMappers"},
                                   {nBars >= 2 && nBars <= statics->nMaxBars, u"nBars"}}));
    for (const MapperDomainConfig& mapper : mappers)
        RETURN_IF_FAILED(mapper.Validate());
    return Result::Ok;
}

// Pairs each member with its name. A new member is not described until it is added to this list;
// the same holds for the two functions below.
Common::CTypeInfo Describe(Common::Tag<BiQuadCoef> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper::BiQuadCoef",
                         {{u"a0", &BiQuadCoef::a0},
                          {u"a1", &BiQuadCoef::a1},
                          {u"a2", &BiQuadCoef::a2},
                          {u"b0", &BiQuadCoef::b0},
                          {u"b1", &BiQuadCoef::b1},
                          {u"b2", &BiQuadCoef::b2}});
}

Common::CTypeInfo Describe(Common::Tag<MapperDomainConfig> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper::MapperDomainConfig",
                         {{u"nBiquads", &MapperDomainConfig::nBiquads},
                          {u"biquads", &MapperDomainConfig::biquads},
                          {u"uColdFreq", &MapperDomainConfig::uColdFreq},
                          {u"uHotFreq", &MapperDomainConfig::uHotFreq},
                          {u"fMindB", &MapperDomainConfig::fMindB},
                          {u"fMaxdB", &MapperDomainConfig::fMaxdB},
                          {u"fRefdB", &MapperDomainConfig::fRefdB},
                          {u"fRefVal", &MapperDomainConfig::fRefVal},
                          {u"fTempSmoothTime", &MapperDomainConfig::fTempSmoothTime},
                          {u"fPeakSmoothTime", &MapperDomainConfig::fPeakSmoothTime},
                          {u"discrLvl", &MapperDomainConfig::discrLvl},
                          {u"fMinVal", &MapperDomainConfig::fMinVal}});
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::SonicMapper::UserSettings",
                         {{u"afChanAngles", &UserSettings::afChanAngles},
                          {u"targetNotifInterval", &UserSettings::targetNotifInterval},
                          {u"mappers", &UserSettings::mappers},
                          {u"nBars", &UserSettings::nBars}});
}

// One constant instance can serve all callers, because the class has no fields of its own and what
// changes is kept in UnitInstanceData.
const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::SonicMapper
