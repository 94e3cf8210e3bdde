/*
 * Drives the level meter's section and the sound radar's stages from the stream's settings, and
 * hands the radar's bars back through the same settings. For the radar, Apply reads each bloc into
 * one configuration, notes in m_blocStates which blocs are on, and sends the result to the mapper
 * unit, while a separate bi-quad unit filters the sound. PublishBars relies on those states, so it
 * writes nothing until an Apply has found a bloc on. The coefficients of both units come through
 * CCoefficientTable, which picks the group for the engine's sample rate.
 */
#include "clients/controllers/analysers.h"

#include "engine/processors/filters/biquad.h"
#include "foundation/log.h"

#include <algorithm>

namespace OrvaneClients {
namespace {

using SBP::SonicMapper::MapperDomainConfig;

constexpr std::size_t kClearedBars = 24;

/// The id of another bloc's counterpart to a setting of the first.
SettingId OfBloc(std::size_t bloc, SettingId first)
{
    // Relies on the blocs' settings being laid out alike and equally far apart: bloc 0 gives
    // `first` itself, and bloc 3 lies three strides further on.
    return OffsetSetting(first, bloc * (kOvSet_SonicMapperBloc2State - kOvSet_SonicMapperBloc1State));
}

void LogIfFailed(Result result, const char16_t* what)
{
    if (Failed(result))
        Log(LogLevel::Error, u"Failed to get the sonic mapper %s, error = %d", what, result);
}

/// A setting that holds the same cascade for each of four sample rates, a bi-quad being a0, a1, a2, b0, b1, b2.
class CCoefficientTable {
public:
    /// One that cannot be read is empty.
    CCoefficientTable(CXPEClient& client, SettingId id, const char16_t* what)
    {
        LogIfFailed(client.Settings().ReadElements(id, m_values), what);
        const auto* rate = std::ranges::find(kRates, client.Engine().Layout().specs.uAudioFrequency);
        // A rate that is not in the table falls back on the first group, that of 44100 Hz.
        m_group = rate != kRates.end() ? static_cast<std::size_t>(rate - kRates.begin()) : 0;
    }

    // Counts the bi-quads of one rate, not of the whole table: 48 values make 48 / (4 * 6) = 2. A
    // remainder too short for one more bi-quad at each rate is dropped by the division.
    std::size_t Count() const { return m_values.size() / (kRates.size() * kValuesPerBiQuad); }

    /// Empty for a bi-quad that is missing, or left blank.
    std::span<const float> BiQuad(std::size_t index) const
    {
        if (index >= Count() || m_values[index * kValuesPerBiQuad] == 0 || m_values[index * kValuesPerBiQuad + 3] == 0)
            return {};
        // The groups lie one after another, each Count() bi-quads long. With two bi-quads per rate
        // at 96000 Hz, which is group 2, index 1 starts at (2 * 2 + 1) * 6 = 30 and covers the
        // values 30 to 35.
        return std::span(m_values).subspan((m_group * Count() + index) * kValuesPerBiQuad, kValuesPerBiQuad);
    }

private:
    static constexpr std::array<std::uint32_t, 4> kRates{44100, 48000, 96000, 192000};
    static constexpr std::size_t kValuesPerBiQuad = 6;

    std::vector<float> m_values;
    std::size_t m_group = 0;
};

} // namespace

CVuMeterStageController::CVuMeterStageController(CXPEClient& client, SettingId state)
    : AStageController(client, {.stages = {u"vumeter_stage"}, .watched = {client.Traits().masterState, state}}),
      m_section(Section(u"vumeter_stage/vumeter_section")), m_state(state)
{}

Result CVuMeterStageController::Apply()
{
    // The elements of a braced list are evaluated from left to right, so the state is read before
    // it is passed on. If the reading fails, m_isOn keeps its last value and the section is set to
    // that again.
    return FirstFailure({m_settings.Read(m_state, m_isOn), m_section.SetEnabled(m_isOn)});
}

CSonicMapperController::CSonicMapperController(CXPEClient& client)
    : AStageController(client, {.stages = {u"sonic_mapper_fwd_fft_stage", u"sonic_mapper_stage",
                                           u"sonic_mapper_rev_fft_stage", u"sonic_mapper_gain_stage"},
                                .watched = {{kOvSet_SonicMapperState, kOvSet_SonicMapperBloc4discrLvl}}}),
      m_mapperUnit(UnitOf(u"sonic_mapper_stage/sonic_mapper_section")),
      m_gainUnit(UnitOf(u"sonic_mapper_gain_stage/biquad_section"))
{}

Result CSonicMapperController::Apply()
{
    std::int32_t barCount = 0;
    bool state = false;
    bool isProcessing = false;
    // A failed reading keeps the default above it, so the radar then counts as off, or as having
    // no bars.
    Ignore(m_settings.Read(kOvSet_SonicMapperBarCount, barCount));
    Ignore(m_settings.Read(kOvSet_SonicMapperState, state));
    Ignore(m_settings.Read(kOvSet_SonicMapperProcessingState, isProcessing));
    const bool isOn = state && isProcessing;

    SBP::SonicMapper::UserSettings block{.mappers = {}, .nBars = static_cast<std::uint64_t>(barCount)};
    // One configuration serves the blocs in turn, and push_back stores a copy of it. These zeros
    // are what the first bloc falls back on, having no predecessor.
    MapperDomainConfig config{.fMindB = 0, .fRefdB = 0, .fRefVal = 0, .fTempSmoothTime = 0};
    for (std::size_t bloc = 0; bloc < kSonicMapperBlocs; ++bloc) {
        ReadBloc(bloc, config);
        block.mappers.push_back(config);
        // ReadBloc must have run first, as it refreshes m_blocStates. Without the clearing, a bloc
        // that was switched off would go on showing its last bars.
        if (!isOn || !m_blocStates[bloc])
            ClearBars(bloc);
    }

    // Blocs that are refused keep neither the radar from being switched, nor the filter, which is heard, from changing.
    return FirstFailure(
        {m_mapperUnit.WriteUserSettings(block), UpdateGainFilter(isProcessing), m_mapperUnit.SetEnabled(isOn)});
}

void CSonicMapperController::ReadBloc(std::size_t bloc, MapperDomainConfig& config)
{
    const auto read = [&](SettingId first, auto& value, const char16_t* what) {
        LogIfFailed(m_settings.Read(OfBloc(bloc, first), value), what);
    };
    read(kOvSet_SonicMapperBloc1State, m_blocStates[bloc], u"bloc state");

    const CCoefficientTable table(m_client, OfBloc(bloc, kOvSet_SonicMapperBloc1BiquadCoef), u"biquad coefficients");
    config.nBiquads = std::min(table.Count(), config.biquads.size());
    // The configuration still holds the previous bloc's filters, which would otherwise remain
    // wherever this bloc's table has a blank entry.
    config.biquads = {};
    for (std::size_t index = 0; index < config.nBiquads; ++index) {
        if (const std::span<const float> values = table.BiQuad(index); !values.empty())
            config.biquads[index] = {values[0], values[1], values[2], values[3], values[4], values[5]};
    }

    // The setting is signed and the field is not, so the level goes through a local. It starts
    // from the value carried over, which thus survives a failed reading.
    auto discrLvl = static_cast<std::int32_t>(config.discrLvl);
    read(kOvSet_SonicMapperBloc1MindB, config.fMindB, u"bloc min db");
    read(kOvSet_SonicMapperBloc1MaxdB, config.fMaxdB, u"bloc max db");
    read(kOvSet_SonicMapperBloc1RefdB, config.fRefdB, u"bloc ref db");
    read(kOvSet_SonicMapperBloc1RefVal, config.fRefVal, u"bloc ref val");
    read(kOvSet_SonicMapperBloc1SmoothTime, config.fTempSmoothTime, u"bloc smooth time");
    read(kOvSet_SonicMapperBloc1discrLvl, discrLvl, u"bloc discret level");
    config.fPeakSmoothTime = config.fTempSmoothTime;
    config.discrLvl = static_cast<std::uint32_t>(discrLvl);

    // These two have no effect.
    m_settings.Consume(OfBloc(bloc, kOvSet_SonicMapperBloc1ColdFreq));
    // Nothing here reads them, so their modification has to be cleared explicitly, or NextModified
    // would keep finding them.
    m_settings.Consume(OfBloc(bloc, kOvSet_SonicMapperBloc1HotFreq));
}

void CSonicMapperController::ClearBars(std::size_t bloc)
{
    const Result result =
        m_settings.Write(OfBloc(bloc, kOvSet_SonicMapperBloc1Bars), std::array<FloatPair, kClearedBars>{});
    if (Failed(result))
        Log(LogLevel::Error, u"Failed to reset the sonic mapper bloc %d bars, error = %d", bloc, result);
}

Result CSonicMapperController::UpdateGainFilter(bool isProcessing)
{
    bool state = false;
    Ignore(m_settings.Read(kOvSet_SonicMapperGainState, state));
    // This depends on the processing state but not on the radar's own: with the radar off, the
    // filter still runs if its state and processing are both on. The coefficients below are
    // written even while it is bypassed.
    RETURN_IF_FAILED(m_gainUnit.Bypass(!(state && isProcessing)));

    const CCoefficientTable table(m_client, kOvSet_SonicMapperGainBiquadCoef, u"audio biquad coefficients");
    SBP::BiQuad::UserSettings block{.aTaps = std::vector<SignalPrimitives::BiQuadTaps>(kSonicMapperGainBiQuads)};
    for (std::size_t index = 0; index < block.aTaps.size(); ++index) {
        // The table holds the a coefficients before the b ones, while the taps take b first. An
        // entry without values keeps the default taps.
        if (const std::span<const float> values = table.BiQuad(index); !values.empty())
            block.aTaps[index] = {values[3], values[4], values[5], values[0], values[1], values[2]};
    }
    return m_gainUnit.WriteUserSettings(block);
}

void CSonicMapperController::PublishBars(SBP::SonicMapper::MapperResults results)
{
    std::array<FloatPair, kSonicMapperMaxBars> records{};
    for (std::size_t bloc = 0; bloc < results.size(); ++bloc) {
        if (!m_blocStates[bloc])
            continue;
        // The buffer is shared by the blocs and not cleared between them, so only as many records
        // are written as this bloc has bars. A bloc must not have more than kSonicMapperMaxBars of
        // them, or the copy would run past the buffer.
        std::ranges::transform(results[bloc], records.begin(), [](const SBP::SonicMapper::BarRecord& bar) {
            return FloatPair{bar.fDisplayLevel, bar.fTemperature};
        });
        Ignore(m_settings.Write(OfBloc(bloc, kOvSet_SonicMapperBloc1Bars),
                                std::span(records).first(results[bloc].size())));
    }
}

} // namespace OrvaneClients
