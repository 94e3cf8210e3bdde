/*
 * Plays a band of noise through a client's stream, changes a setting midway and back again, and
 * measures what lands where the noise has nothing: above 8000 Hz for a click, below 150 Hz for a
 * thump. ReadSettings finds out from live streams which settings each chain takes; its sets, in
 * the order of kChains, feed CatalogueSwitches and UnheardSwitches, which make cases of them.
 * Judge plays a case and may compare it with the same programme left unswitched, while UnheardDb
 * compares two such runs sample by sample.
 */
#include "tests/clients/switch_measures.h"

#include "foundation/text.h"
#include "tests/support/reference_dft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>

namespace Testing {
namespace {

using enum EClientType;

constexpr double kWindowSec = 0.9; ///< watched after each switch
constexpr double kLevelSec = 0.5;  ///< before the first switch, for the output's level
// Short, so that a brief disturbance is weighed against the sound around it and not averaged away:
// 2400 frames at 48000 Hz.
constexpr double kUnheardWindowSec = 0.05;
constexpr double kFadeInSec = 0.25; ///< of the programme, so that its start is neither click nor thump
// The period of the noise, about 1.37 s at 48000 Hz. BandNoise fills whole bins of a transform of
// this length, so the repeat joins without a step.
constexpr std::size_t kNoiseFrames = std::size_t{1} << 16;
constexpr std::size_t kNoiseChannels = 8;
// Both edges lie well outside the noise that BandNoise makes for the same probe, 20 to 999 Hz for
// a click and 2000 to 6000 Hz for a thump. Moving an edge or a band means checking the other.
constexpr double kClickEdgeHz = 8000, kThumpEdgeHz = 150;
// Even numbers, since CBandFilter builds its filter from sections of second order: five for a
// click, four for a thump.
constexpr int kClickOrder = 10, kThumpOrder = 8;

// Text beyond 255 characters is cut, so callers append long parts, such as a list of settings,
// outside the format.
template <class... Args>
std::string Printed(const char* format, Args... args)
{
    std::array<char, 256> text{};
    std::snprintf(text.data(), text.size(), format, args...);
    return text.data();
}

// Lets loops reach numbered settings by a name made at run time. An unknown name fails the test
// but does not stop it: the caller goes on with kNoSetting.
SettingId SettingNamed(const std::string& name)
{
    const auto found = std::ranges::find(kCatalogue, Common::Utf8ToWide(name),
                                         [](const SettingDescriptor& row) { return std::u16string(row.name); });
    EXPECT_NE(found, kCatalogue.end()) << name;
    return found == kCatalogue.end() ? kNoSetting : found->id;
}

// The order counts: the sets from ReadSettings are indexed like this table, and the first row is
// the chain that RoomPairs and UnheardSwitches take by number. Cases keep pointers to the rows.
const Chain kChains[] = {
    {"headphones", {Render}},
    {"speakers", {Render, kStereo, kStereo, 48000, kSpeakers}},
    {"7.1 on headphones", {Render, k71}},
    {"voice chat", {RenderCommunication}},
    {"system sounds", {RenderSystem}},
    {"professional audio", {RenderAudioPro}},
    {"microphone", {Capture}},
    {"endpoint", {RenderGlobal}},
};

// Types without a kind of their own, such as RenderSystem, RenderAudioPro and RenderGlobal, count
// as Render.
ClientKind KindOf(EClientType type)
{
    return type == Capture               ? ClientKind::Capture
           : type == RenderCommunication ? ClientKind::Communication
                                         : ClientKind::Render;
}

// Both switches are set, for headphones and for speakers, so that one context serves either chain.
const Settings kSurround = {{kOvSet_HpVirtualSurroundState, 1}, {kOvSet_SpkVirtualSurroundState, 1}};
const Settings kRoom = kSurround + Settings{{kOvSet_ReverbState, 1}, {kOvSet_ReverbFilterId, 2}};

/// A gain filter for the sound radar: four bi-quads of b0, b1, b2, a0, a1, a2 that lift the treble a little.
const std::vector<float> kRadarGain = {1, 0, 0, 8, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 8, 0, 0, 1, 0, 0, 8, 0, 0};
const std::vector<float> kRadarBand = {0.2f, 0, -0.2f, 1, -1.5f, 0.6f};

/// Where a setting is heard: the settings of an effect, and what switches it on and makes it shape the sound. The
/// setting switched is left out of its own effect's.
struct Effect {
    // Both ends belong to the range, and a single id stands for a range of one.
    SettingRange settings;
    // May name settings outside the range, such as the gain that drives a limiter.
    Settings on;
};

std::vector<Effect> MakeEffects()
{
    // ContextOf takes the first row whose range holds a setting, so where ranges overlap the order
    // decides. The limiters get 24 dB of gain because the programme has an RMS of -20 dB: lifted
    // to about +4 dB it gives them something to limit, where at its own level their switch might
    // change nothing.
    std::vector<Effect> effects = {
        {{kOvSet_OptimizationFilterState, kOvSet_DeviceOptimizationFilterFR},
         {{kOvSet_UseDeviceOptimizationFilter, 1}, {kOvSet_DeviceOptimizationFilterFL, Delayed(Impulse(64), 40)}}},
        {kOvSet_StreamLimiterState, {{kOvSet_StreamOutputGainDB, 24}}},
        {kOvSet_MasterLimiterState, {{kOvSet_MasterOutputGainDB, 24}}},
        {{kOvSet_CompressorState, kOvSet_Compressor5Rate}, {{kOvSet_CompressorState, 1}}},
        {{kOvSet_BassBoostState, kOvSet_BassBoostDeboostFactor},
         {{kOvSet_BassBoostState, 1}, {kOvSet_BassBoostGainDB, 6}}},
        {{kOvSet_ClarityState, kOvSet_ClarityDeboostFactor},
         {{kOvSet_ClarityState, 1}, {kOvSet_ClarityVoiceGainDB, 6}, {kOvSet_ClarityPresenceGainDB, 6}}},
        {{kOvSet_VolumeBoostState, kOvSet_VolumeBoostGainDB},
         {{kOvSet_VolumeBoostState, 1}, {kOvSet_VolumeBoostGainDB, 3}}},
        {{kOvSet_EQState, kOvSet_EQ16kHzGainDB}, {{kOvSet_EQState, 1}, {kOvSet_EQ31HzGainDB, 12}}},
        {{kOvSet_CapMBCompState, kOvSet_CapMBComp5Rate}, {{kOvSet_CapMBCompState, 1}}},
        {{kOvSet_StereoWideningState, kOvSet_StereoWideningHighFreqHz}, kSurround},
        {{kOvSet_UpmixState, kOvSet_KeepInFrontFreqHz}, kSurround + Settings{{kOvSet_UpmixState, 1}}},
        {{kOvSet_ReverbState, kOvSet_ReverbFilterRight}, kRoom},
        {{kOvSet_ChannelPositionFrontLeft20, kOvSet_ChannelPositionSideRight71}, kSurround},
        {{kOvSet_Device3DDatabaseId, kOvSet_Custom3DDatabaseFilter}, kSurround},
        {{kOvSet_AmbientExtractSmoothSec, kOvSet_CenterExtractSmoothSec}, kSurround + Settings{{kOvSet_UpmixState, 1}}},
    };
    Settings radar = {{kOvSet_SonicMapperState, 1},
                      {kOvSet_SonicMapperProcessingState, 1},
                      {kOvSet_SonicMapperGainState, 1},
                      {kOvSet_SonicMapperGainBiquadCoef, kRadarGain}};
    // Each of the four blocs needs its state and a filter, so that a switch of any one bloc's
    // settings has a bloc at work to act on.
    for (int bloc = 1; bloc <= 4; ++bloc) {
        radar.emplace_back(SettingNamed(Printed("kOvSet_SonicMapperBloc%dState", bloc)), 1);
        radar.emplace_back(SettingNamed(Printed("kOvSet_SonicMapperBloc%dBiquadCoef", bloc)), kRadarBand);
    }
    effects.push_back({{kOvSet_SonicMapperState, kOvSet_SonicMapperBloc4discrLvl}, radar});

    // Each filter of the correction equaliser is heard with a gain, on top of the equaliser's switch.
    Settings correction = {{kOvSet_CorrectionParametricEqState, 1}};
    // All ten filters get 6 dB, because a filter without gain would pass the sound unchanged
    // whatever its frequency or type, and switching those would prove nothing.
    for (int filter = 1; filter <= 10; ++filter)
        correction.emplace_back(SettingNamed(Printed("kOvSet_CorrectionParametricEqFilter%dGainDb", filter)), 6);
    effects.push_back({{kOvSet_CorrectionParametricEqState, kOvSet_CorrectionParametricEqFilter10Type}, correction});
    return effects;
}

// Built at the first call and kept, so that the catalogue is searched by name once and references
// to the rows stay good.
const std::vector<Effect>& Effects()
{
    static const std::vector<Effect> effects = MakeEffects();
    return effects;
}

/// What a setting's effect needs to be heard, without the setting itself.
Settings ContextOf(SettingId id)
{
    // The first match ends the search. For kOvSet_StreamLimiterState the context is the 24 dB of
    // stream gain alone; a setting that belongs to no effect gets an empty context.
    for (const Effect& effect : Effects()) {
        if (!IsInRanges(id, {&effect.settings, 1}))
            continue;
        Settings context;
        // Leaving the setting out matters for the cases: its value there comes from `away` and
        // `there`, and a value in the context would compete with them.
        std::ranges::copy_if(effect.on, std::back_inserter(context), [&](const Setting& on) { return on.id != id; });
        return context;
    }
    return {};
}

/// The value of an array or text that a case switches to; others are not switched.
std::optional<Setting> ElementsFor(SettingId id)
{
    // The filter has its impulse at the same delay as the one in MakeEffects but is made with a
    // further argument of 0.5, so the two differ when one channel is switched against the other.
    if (id == kOvSet_DeviceOptimizationFilterFL || id == kOvSet_DeviceOptimizationFilterFR)
        return Setting(id, Delayed(Impulse(64), 40, 0.5));
    if (id == kOvSet_SonicMapperGainBiquadCoef)
        return Setting(id, kRadarGain);
    // The range also holds numbers and switches, which OtherValues handles before it asks here;
    // the check of the type keeps a bloc's scalar settings from being given an array.
    if (IsInRanges(id, {{{kOvSet_SonicMapperBloc1State, kOvSet_SonicMapperBloc4discrLvl}}}) &&
        Describe(id).type == ValueType::FloatArray)
        return Setting(id, kRadarBand);
    return std::nullopt;
}

/// Settings that a chain reads but the catalogue's table does not switch, and why.
constexpr std::pair<SettingId, const char*> kNotSwitched[] = {
    {kOvSet_ReverbFilterId, "every pair of rooms is a table of its own"},
    {kOvSet_Device3DDatabaseFilter, "a base of the device's own is a file that the tests do not have"},
    {kOvSet_OrvaneRenderManualDeviceId, "a text: the device chosen by hand, which the device table covers"},
    {kOvSet_OrvaneCaptureManualDeviceId, "a text: the device chosen by hand, which the device table covers"},
};

/// Control settings of the chains' kinds that no chain reads, and why. The endpoint takes them without a word, as it
/// does the settings of single streams, so only this table tells them apart from one that it reads elsewhere.
constexpr std::pair<SettingId, const char*> kUnreadReasons[] = {
    {kOvSet_StereoWideningVoiceGainDB, "the widening takes only its switch"},
    {kOvSet_StereoWideningPresenceGainDB, "the widening takes only its switch"},
    {kOvSet_StereoWideningLowFreqHz, "the widening takes only its switch"},
    {kOvSet_StereoWideningHighFreqHz, "the widening takes only its switch"},
    {kOvSet_KeepInFrontFreqHz, "the upmix keeps nothing in front by frequency"},
};

// Null when the table has no entry, which CatalogueSwitches passes on as a setting left unswitched
// without a reason.
const char* ReasonIn(std::span<const std::pair<SettingId, const char*>> reasons, SettingId id)
{
    const auto found = std::ranges::find(reasons, id, &std::pair<SettingId, const char*>::first);
    return found == reasons.end() ? nullptr : found->second;
}

Setting DefaultOf(SettingId id)
{
    // The type in the catalogue decides which member of the default is read: bits for a switch, a
    // number through As, and data with count for arrays and text.
    const SettingDescriptor& row = Describe(id);
    switch (row.type) {
    case ValueType::Boolean:
        return {id, row.defaultValue.bits != 0};
    case ValueType::Integer:
        return {id, row.defaultValue.As<std::int32_t>()};
    case ValueType::Float:
        return {id, row.defaultValue.As<float>()};
    case ValueType::FloatArray: {
        const auto* first = static_cast<const float*>(row.defaultValue.data);
        return {id, std::vector<float>(first, first + row.defaultValue.count)};
    }
    case ValueType::ByteArray: {
        const auto* first = static_cast<const std::byte*>(row.defaultValue.data);
        return {id, std::vector<std::byte>(first, first + row.defaultValue.count)};
    }
    // The remaining types are taken as text. A default without data becomes an empty text, since a
    // string must not be built from a null pointer.
    default: {
        const auto* first = static_cast<const char16_t*>(row.defaultValue.data);
        return {id, first ? std::u16string(first, row.defaultValue.count) : std::u16string()};
    }
    }
}

/// The values besides the default: the other side of a toggle, every other choice of an enumeration, and of a
/// number the bound further from the default and a tenth of the way there, by ratio for a frequency.
std::vector<Setting> OtherValues(SettingId id)
{
    // An integer whose bounds lie less than this apart is treated as an enumeration and tried in
    // full: 0 to 16 is still one, 0 to 17 is a number.
    constexpr std::int32_t kMostChoices = 17;
    const SettingDescriptor& row = Describe(id);
    std::vector<Setting> values;
    if (row.type == ValueType::Boolean) {
        values.emplace_back(id, row.defaultValue.bits == 0);
    } else if (row.type == ValueType::Integer || row.type == ValueType::Float) {
        const bool isInteger = row.type == ValueType::Integer;
        // Bounds and default are compared as doubles, so that one path serves integers and floats;
        // a double holds each value of either exactly.
        const auto value = [&](const SettingValue& of) {
            return isInteger ? static_cast<double>(of.As<std::int32_t>()) : static_cast<double>(of.As<float>());
        };
        const double low = value(row.minimum), high = value(row.maximum), home = value(row.defaultValue);
        if (isInteger && high - low < kMostChoices) {
            for (auto choice = static_cast<std::int32_t>(low); choice <= static_cast<std::int32_t>(high); ++choice) {
                if (choice != home)
                    values.emplace_back(id, choice);
            }
            return values;
        }
        // A tie goes to the upper bound: from -12 to 12 around 0 the values are 12 and 1.2, or 12
        // and 1 for an integer. A frequency moves by ratio, so from 100 Hz towards 10000 Hz the
        // nearer value is 100 * 100^0.1, about 158 Hz, where a linear tenth would give 1090 Hz.
        // The ratio needs both ends above zero, else the linear step is used.
        const double farthest = high - home >= home - low ? high : low;
        const bool isFrequency = Common::WideToUtf8(row.name).find("Freq") != std::string::npos;
        double nearer = isFrequency && home > 0 && farthest > 0 ? home * std::pow(farthest / home, 0.1)
                                                                : home + (farthest - home) / 10;
        if (isInteger)
            nearer = std::round(nearer);
        // The far bound comes first, and UnheardSwitches relies on that when it takes the front
        // value of a float.
        values.emplace_back(id, farthest);
        // Rounding can put an integer's small step back on the default, which would make a switch
        // that changes nothing.
        if (nearer != home && nearer != farthest)
            values.emplace_back(id, nearer);
    } else if (std::optional<Setting> elements = ElementsFor(id)) {
        // An array or text without a value in ElementsFor leaves the list empty, and
        // CatalogueSwitches then reports the setting as unswitched.
        values.push_back(*elements);
    }
    return values;
}

std::string ValueText(const Setting& setting)
{
    // Switches, integers and floats are all held as a double, so this branch prints any of them.
    if (const double* number = std::get_if<double>(&setting.value))
        return Printed("%g", *number);
    if (const auto* floats = std::get_if<std::vector<float>>(&setting.value))
        return Printed("%zu floats", floats->size());
    return "elements";
}

std::string NameOf(SettingId id)
{
    return Common::WideToUtf8(Describe(id).name);
}

std::string Text(const Settings& settings)
{
    std::string text;
    for (const Setting& setting : settings)
        text += NameOf(setting.id) + '=' + ValueText(setting) + ' ';
    return text;
}

// Rounds to the nearest frame: 0.05 s at 44100 Hz is 2205 frames. The player and the measures both
// use it, so their windows start on the same frame.
std::size_t FramesOf(double seconds, std::uint32_t rate)
{
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

/// The programme's frames from `from` on, which repeats, faded in from the stream's start.
Channels InputFor(const Channels& noise, std::size_t inputs, std::size_t from, std::size_t frames, std::uint32_t rate)
{
    // The fade counts from the stream's start and not from `from`, so pieces asked for one after
    // another join up. It is a squared sine: at 48000 Hz it lasts 12000 frames and stands at one
    // half on frame 6000. `inputs` must not exceed kNoiseChannels.
    const std::size_t fadeFrames = FramesOf(kFadeInSec, rate);
    Channels input(inputs, Signal(frames));
    for (std::size_t channel = 0; channel < inputs; ++channel) {
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t frame = from + i;
            const double fade =
                frame >= fadeFrames ? 1 : std::sin(std::numbers::pi / 2 * static_cast<double>(frame) / fadeFrames);
            input[channel][i] = static_cast<float>(fade * fade * noise[channel][frame % kNoiseFrames]);
        }
    }
    return input;
}

// The output holds the warm-up and two windows in one piece, one signal for each output channel.
struct Run {
    Channels output;
    std::size_t switchFrame; ///< of the first switch; the second comes a window later
    std::size_t windowFrames;
};

/// The case's programme through a stream opened with `opened`, switched there and back if `switches`.
Run Play(const SwitchCase& change, Probe probe, const Settings& opened, bool switches)
{
    // The case's rate replaces the chain's own, so a chain is one row however many rates it is
    // played at.
    StreamSpec spec = change.chain->spec;
    spec.rate = change.rate;
    // `opened` comes after the context, the same order in which Key writes them.
    const Settings all = change.context + opened;
    const Channels& noise = BandNoise(change.rate, probe);
    Run run{{}, FramesOf(change.warmUpSec, change.rate), FramesOf(kWindowSec, change.rate)};
    {
        // The block ends the stream before the device's values are forgotten below, as a stream
        // that still plays may take them over again.
        CTestStream stream(spec, all);
        // A switch may have the client take the device's settings over again: they stay in its store while it plays.
        stream.WriteToDevice(OfDevice(all));
        // Frames given to the stream so far. Carrying it across the three calls of `play` keeps
        // the programme continuous, so that a jump at a switch cannot come from the input.
        std::size_t played = 0;
        const auto play = [&](std::size_t frames) {
            const Channels more = stream.Run(InputFor(noise, stream.Inputs(), played, frames, change.rate));
            // The number of outputs is known only from the first piece. Later pieces have the same
            // number, so resizing again keeps what was gathered.
            run.output.resize(more.size());
            for (std::size_t channel = 0; channel < more.size(); ++channel)
                run.output[channel].insert(run.output[channel].end(), more[channel].begin(), more[channel].end());
            played += frames;
        };
        const auto change_to = [&](const Settings& settings) {
            // A run without switches still plays the same three pieces, so that the switch is the
            // only difference between two runs.
            if (!switches)
                return;
            // The device's store is written before the client hears of the change, so that a
            // client that reads the store in response finds the new value.
            stream.WriteToDevice(OfDevice(settings));
            stream.Change(settings);
        };
        play(run.switchFrame);
        change_to(change.there);
        play(run.windowFrames);
        change_to(change.away);
        play(run.windowFrames);
    }
    // Names the values on both sides whether or not they were switched, so that nothing stays in
    // the store for the next run.
    ForgetDeviceValues(spec, change.context + change.away + change.there);
    return run;
}

/// The louder of the windows after the two switches.
double WorstWindowDb(const Run& run, std::uint32_t rate, Probe probe)
{
    // The filter runs over the whole output before any window is cut. Started at a window instead,
    // it would ring from the sudden onset and show a click of its own.
    const CBandFilter filter(rate, probe);
    std::vector<std::vector<double>> band;
    for (const Signal& channel : run.output) {
        std::vector<double>& samples = band.emplace_back(channel.begin(), channel.end());
        filter.Filter(samples);
    }
    // A warm-up shorter than half a second is used whole, which keeps the start of the level's
    // window from falling below frame 0.
    const std::size_t levelFrames = std::min(run.switchFrame, FramesOf(kLevelSec, rate));
    const double before = RmsOf(run.output, run.switchFrame - levelFrames, levelFrames);
    double worst = -300;
    for (const std::size_t start : {run.switchFrame, run.switchFrame + run.windowFrames}) {
        // The louder of the level before the switch and the level in the window is the reference,
        // so a setting that turns the sound up or down is not marked down for the change of
        // loudness itself. The level comes from the unfiltered output, the peak from the filtered
        // one.
        const double level = std::max(before, RmsOf(run.output, start, run.windowFrames));
        worst = std::max(worst, BandPeakDb(band, start, run.windowFrames, level));
    }
    return worst;
}

// Holds what an unswitched run depends on: chain, rate, probe, warm-up and settings. Anything new
// that changes Play's sound must be added here, or Judge will reuse the result of another case.
std::string Key(const SwitchCase& change, Probe probe, const Settings& opened)
{
    return Printed("%s %u %d %g ", change.chain->name, change.rate, static_cast<int>(probe), change.warmUpSec) +
           Text(change.context + opened);
}

} // namespace

std::span<const Chain> Chains()
{
    return kChains;
}

// In dB of the filtered peak against the output's RMS level. With a level of 0.1, a click stays
// under the floor up to a peak of about 0.0003.
double FloorDb(Probe probe)
{
    return probe == Probe::Click ? -50 : -40;
}

// Passes a case that stays under the floor, or that is no worse than the same sound unswitched by
// more than kMarginDb. The second way is for processing that fills the band by itself, such as a
// limiter at work.
Verdict CSwitchMeasurer::Judge(const SwitchCase& change, Probe probe, bool always)
{
    const double switchedDb = WorstWindowDb(Play(change, probe, change.away, true), change.rate, probe);
    // Stays NaN when the quiet switched run settles the matter. The verdict's first condition is
    // then true, so the comparison with NaN is not reached.
    double unswitchedDb = std::nan("");
    if (always || switchedDb >= FloorDb(probe)) {
        const std::string key = Key(change, probe, change.away);
        // Cases that switch one setting to several values share the run with `away`, so it is
        // kept; the run with `there` is played for each case.
        if (!m_unswitchedAway.contains(key))
            m_unswitchedAway[key] = WorstWindowDb(Play(change, probe, change.away, false), change.rate, probe);
        // Both steady states count, and the louder one sets the bar, since the switched run passes
        // through both.
        unswitchedDb = std::max(m_unswitchedAway[key],
                                WorstWindowDb(Play(change, probe, change.there, false), change.rate, probe));
    }
    return {switchedDb, unswitchedDb, switchedDb < FloorDb(probe) || switchedDb <= unswitchedDb + kMarginDb};
}

// Gives the energy of the difference against that of the plain run, in dB, for the worst window
// from the first switch on. -300 means that no sample differs. It needs a stream that answers
// equal input with equal output, because any other variation would count as heard.
double CSwitchMeasurer::UnheardDb(const SwitchCase& change)
{
    const Run switched = Play(change, Probe::Click, change.away, true);
    const Run plain = Play(change, Probe::Click, change.away, false);
    const std::size_t window = FramesOf(kUnheardWindowSec, change.rate);
    double worst = -300;
    // Windows lie end to end over both switches, 36 of them at 48000 Hz; a remainder shorter than
    // a window is not compared.
    for (std::size_t start = switched.switchFrame; start + window <= plain.output[0].size(); start += window) {
        double difference = 0, level = 0;
        for (std::size_t channel = 0; channel < plain.output.size(); ++channel) {
            for (std::size_t i = start; i < start + window; ++i) {
                const double heard = switched.output[channel][i], expected = plain.output[channel][i];
                difference += (heard - expected) * (heard - expected);
                level += expected * expected;
            }
        }
        // A difference where the plain run is silent has no ratio and counts as 300, the worst
        // result.
        if (difference > 0)
            worst = std::max(worst, level == 0 ? 300 : 10 * std::log10(difference / level));
    }
    return worst;
}

// Returns one set for each chain, in the order of kChains. Two signs are combined: the marks that
// a load clears, and the log lines in which a client names settings that nobody handles.
std::vector<SettingSet> ReadSettings(CLogCapture& log)
{
    constexpr std::string_view kUnmanaged = "unmanaged settings ";
    // Some settings are read only while their effect plays: once with the defaults, and once with every effect on.
    Settings allOn;
    for (const Effect& effect : Effects())
        allOn = allOn + effect.on;
    std::vector<SettingSet> loaded, handled;
    SettingSet loadedByAny;
    for (const Chain& chain : kChains) {
        const SettingSet& offered = ControlSettingsOf(KindOf(chain.spec.type));
        // This reference and the next hold until the following chain adds its elements, which may
        // move the vectors' contents.
        SettingSet& chainLoads = loaded.emplace_back();
        // Starts with the whole offer, from which each logged setting is struck out.
        SettingSet& chainHandles = handled.emplace_back(offered);
        for (const bool isOn : {false, true}) {
            CTestStream stream(chain.spec, isOn ? allOn : Settings{});
            Settings everything;
            for (SettingId id{}; id != kNoSetting; id = OffsetSetting(id, 1)) {
                // With the effects on, settings named in allOn are left out here and added below
                // with their values, so that a default does not switch an effect off again. Either
                // way each offered setting gets written, without which an unmarked one would pass
                // for read.
                if (offered[id] && (!isOn || std::ranges::find(allOn, id, &Setting::id) == allOn.end()))
                    everything.push_back(DefaultOf(id));
            }
            if (isOn)
                everything = everything + allOn;
            // Reading a setting clears its mark: what a load leaves marked, it did not read.
            stream.Write(everything);
            EXPECT_OK(stream.Client().LoadSignalProcessingSettings());
            // Read in either pass is enough. The check of the offer is needed because a setting
            // that the chain is not offered may be unmarked simply for never having been written.
            for (SettingId id{}; id != kNoSetting; id = OffsetSetting(id, 1))
                chainLoads[id] = chainLoads[id] || (offered[id] && !stream.IsModified(id));
            // A client names a changed setting that nobody handles, but not one that it leaves to another chain.
            log.Clear();
            stream.Change(everything);
            for (const std::string& line : log.Lines()) {
                // The number of the setting follows the phrase, and stoi stops at the first
                // character that is no digit.
                if (const std::size_t at = line.find(kUnmanaged); at != std::string::npos)
                    chainHandles.reset(static_cast<std::size_t>(std::stoi(line.substr(at + kUnmanaged.size()))));
            }
            log.Clear();
            ForgetDeviceValues(chain.spec, allOn);
        }
        loadedByAny |= chainLoads;
    }
    // What a load reads, a chain reads. What it handles without a load reading it, it takes from elsewhere, such as the
    // device's store, unless another chain's load reads it: then it is meant for that one.
    SettingSet unread;
    for (const auto& [id, reason] : kUnreadReasons) {
        // Guards the table against growing stale: once a chain starts to read one of these, its
        // entry must go.
        EXPECT_FALSE(loadedByAny[id]) << NameOf(id) << " is read, although no chain is said to read it";
        unread.set(id);
    }
    std::vector<SettingSet> read;
    // A setting that the headphones' load reads and the endpoint merely takes without complaint
    // stays with the headphones, as the mask strikes it from the endpoint. One that no load reads
    // stays with each chain that handles it, unless kUnreadReasons names it.
    for (std::size_t index = 0; index < loaded.size(); ++index)
        read.push_back(loaded[index] | (handled[index] & ~loadedByAny & ~unread));
    return read;
}

// `read` must hold a set for each chain, as ReadSettings returns it. The result has the cases to
// play and the settings left out, each with its reason or null.
CatalogueCases CatalogueSwitches(const std::vector<SettingSet>& read)
{
    // Repeating each case at each rate would triple the work, so one case in five is also played
    // at 44100 Hz and another at 96000 Hz.
    constexpr std::size_t kRateShare = 5;
    CatalogueCases catalogue;
    SettingSet offered, readByAny;
    std::vector<SwitchCase> cases;
    for (std::size_t index = 0; index < std::size(kChains); ++index) {
        offered |= ControlSettingsOf(KindOf(kChains[index].spec.type));
        readByAny |= read[index];
        for (SettingId id{}; id != kNoSetting; id = OffsetSetting(id, 1)) {
            if (!read[index][id])
                continue;
            if (const char* reason = ReasonIn(kNotSwitched, id)) {
                // Several chains may read the same setting, but its reason is listed once.
                if (std::ranges::find(catalogue.unswitched, id, &std::pair<SettingId, const char*>::first) ==
                    catalogue.unswitched.end())
                    catalogue.unswitched.emplace_back(id, reason);
                continue;
            }
            const std::vector<Setting> values = OtherValues(id);
            if (values.empty())
                catalogue.unswitched.emplace_back(id, nullptr);
            // The default is always the `away` side, which lets Judge reuse its unswitched run
            // among the values of one setting.
            const Setting away = DefaultOf(id);
            for (const Setting& there : values) {
                cases.push_back({NameOf(id) + ' ' + ValueText(away) + " <-> " + ValueText(there),
                                 &kChains[index],
                                 48000,
                                 ContextOf(id),
                                 {away},
                                 {there}});
            }
        }
    }
    // The count is taken before the loop, since cases are added within it and the additions must
    // not be repeated in turn. With ten cases, 1 and 6 are added at 44100 Hz and 3 and 8 at 96000
    // Hz, fourteen in all.
    for (std::size_t index = 0, count = cases.size(); index < count; ++index) {
        for (const auto& [rest, rate] : {std::pair<std::size_t, std::uint32_t>{1, 44100}, {3, 96000}}) {
            if (index % kRateShare == rest) {
                // A copy, as adding to the vector may move the element it comes from.
                SwitchCase atRate = cases[index];
                atRate.rate = rate;
                cases.push_back(std::move(atRate));
            }
        }
    }
    catalogue.cases = std::move(cases);
    // Settings that are offered but read by no chain are listed too, so that none drops out
    // unnoticed.
    for (SettingId id{}; id != kNoSetting; id = OffsetSetting(id, 1)) {
        if (offered[id] && !readByAny[id])
            catalogue.unswitched.emplace_back(id, ReasonIn(kUnreadReasons, id));
    }
    return catalogue;
}

// Each pair is made once, 15 for six rooms, because Play switches there and back and so covers
// both directions.
std::vector<SwitchCase> RoomPairs()
{
    constexpr std::int32_t kRooms = 6;
    // Longer than other cases need, so that the reverberation has built up before the room is
    // changed.
    constexpr double kRoomFilledSec = 3;
    const Settings on = {{kOvSet_HpVirtualSurroundState, 1}, {kOvSet_ReverbState, 1}};
    std::vector<SwitchCase> pairs;
    for (std::int32_t first = 0; first < kRooms; ++first) {
        for (std::int32_t second = first + 1; second < kRooms; ++second) {
            pairs.push_back({Printed("room %d <-> %d", first, second),
                             &kChains[0],
                             48000,
                             on,
                             {{kOvSet_ReverbFilterId, first}},
                             {{kOvSet_ReverbFilterId, second}},
                             kRoomFilledSec});
        }
    }
    return pairs;
}

std::vector<SwitchCase> UnheardSwitches(const std::vector<SettingSet>& read)
{
    // Amid every other effect, so that a switch that starts a unit afresh has one to start.
    const auto busyBut = [](const SettingRange& range) {
        Settings busy;
        for (const Effect& effect : Effects()) {
            std::ranges::copy_if(effect.on, std::back_inserter(busy), [&](const Setting& on) {
                // The search sees what has been copied so far, so a setting named by several
                // effects, such as the surround switches, is taken once with its first value.
                return !IsInRanges(on.id, {&range, 1}) && std::ranges::find(busy, on.id, &Setting::id) == busy.end();
            });
        }
        return busy;
    };
    const auto firstReading = [&](SettingId id) {
        return std::ranges::find_if(
            kChains, [&](const Chain& each) { return read[static_cast<std::size_t>(&each - kChains)][id]; });
    };
    std::vector<SwitchCase> cases;
    const auto add = [&](const Chain& chain, SettingId id, const Setting& there, const SettingRange& effect) {
        cases.push_back(
            {NameOf(id) + " -> " + ValueText(there), &chain, 48000, busyBut(effect), {DefaultOf(id)}, {there}});
    };
    for (std::size_t index = 0; index < std::size(kChains); ++index) {
        for (const SettingId meter : {kOvSet_VUMeterState, kOvSet_CaptureVUMeterState}) {
            if (read[index][meter])
                add(kChains[index], meter, {meter, 1}, meter);
        }
    }
    const SettingRange radar{kOvSet_SonicMapperState, kOvSet_SonicMapperBloc4discrLvl};
    add(kChains[0], kOvSet_SonicMapperState, {kOvSet_SonicMapperState, 1}, radar);
    add(kChains[0], kOvSet_SonicMapperProcessingState, {kOvSet_SonicMapperProcessingState, 1}, radar);
    // With the equaliser's range left out of the others, its gains stay at their defaults, and
    // only its switch changes.
    add(kChains[0], kOvSet_EQState, {kOvSet_EQState, 1}, {kOvSet_EQState, kOvSet_EQ16kHzGainDB});
    // Of each effect that a switch puts on, its first number while it is off.
    for (const Effect& effect : Effects()) {
        // Skips effects whose `on` has no switch of their own, such as the limiters, which are
        // listed with a gain only: there is no switch whose absence would leave them off.
        if (std::ranges::none_of(effect.on, [&](const Setting& on) {
                return Describe(on.id).type == ValueType::Boolean && IsInRanges(on.id, {&effect.settings, 1});
            }))
            continue;
        for (SettingId id = effect.settings.first; id <= effect.settings.last; id = OffsetSetting(id, 1)) {
            // Ids in the range that the catalogue does not have are passed over, as are switches,
            // integers and arrays.
            if (Describe(id).type != ValueType::Float || !Describe(id).IsPresent())
                continue;
            if (const auto chain = firstReading(id); chain != std::end(kChains))
                add(*chain, id, OtherValues(id).front(), effect.settings);
            // Ends at the first float even if no chain reads it, so an effect gives at most one
            // case.
            break;
        }
    }
    return cases;
}

// Takes every `shares`-th case from `share` on: share 1 of 3 takes cases 1, 4, 7 and so on. Shares
// 0 to `shares` - 1 together take each case once, and neighbours are spread over them. `shares`
// must not be 0, or the loop would not advance.
std::vector<SwitchCase> ShareOf(std::vector<SwitchCase> cases, std::size_t share, std::size_t shares)
{
    std::vector<SwitchCase> taken;
    for (std::size_t index = share; index < cases.size(); index += shares)
        taken.push_back(std::move(cases[index]));
    return taken;
}

std::vector<SwitchCase> ShareOfProgram(std::vector<SwitchCase> cases)
{
    const char* share =
        std::getenv("ORVANE_SWITCH_SHARE"); // NOLINT(concurrency-mt-unsafe): nothing sets the environment
    std::size_t index = 0, count = 1;
    // Shares count from 0, so 0/4 to 3/4 are valid and 4/4 is not. The test of index against count
    // also rules out a count of 0.
    if (share && std::sscanf(share, "%zu/%zu", &index, &count) == 2 && index < count)
        return ShareOf(std::move(cases), index, count);
    // Reached with the variable unset, which passes, or with a share that does not parse, which
    // fails the test; in both cases the whole list is returned.
    EXPECT_EQ(share, nullptr) << "a share is SHARE/SHARES";
    return cases;
}

// Made once for each rate and probe and then kept. The references handed out stay good when other
// noise is added, since a std::map does not move its elements.
const Channels& BandNoise(std::uint32_t rate, Probe probe)
{
    static std::map<std::pair<std::uint32_t, Probe>, Channels> made;
    Channels& noise = made[{rate, probe}];
    if (!noise.empty())
        return noise;
    const auto [lowHz, highHz] = probe == Probe::Click ? std::pair(20.0, 999.0) : std::pair(2000.0, 6000.0);
    const CReferenceDft dft(kNoiseFrames);
    // A fixed seed gives switched and unswitched runs the same programme, from one run of the
    // tests to the next as well.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
    // Rounding inwards keeps both ends within the band: at 48000 Hz, 20 to 999 Hz become bins 28
    // to 1363.
    const auto first = static_cast<std::size_t>(std::ceil(lowHz * kNoiseFrames / rate));
    const auto last = static_cast<std::size_t>(std::floor(highHz * kNoiseFrames / rate));
    // Each bin at one amplitude, for an RMS of -20 dB.
    const double amplitude = 0.1 * kNoiseFrames / std::sqrt(2.0 * static_cast<double>(last - first + 1));
    for (std::size_t channel = 0; channel < kNoiseChannels; ++channel) {
        Complexes bins(kNoiseFrames);
        for (std::size_t k = first; k <= last; ++k) {
            bins[k] = std::polar(amplitude, phase(random));
            // The mirrored bin holds the conjugate, which makes the inverse transform real; only
            // the real part is taken below.
            bins[kNoiseFrames - k] = std::conj(bins[k]);
        }
        const Complexes samples = dft.Inverse(bins);
        Signal& signal = noise.emplace_back(kNoiseFrames);
        for (std::size_t i = 0; i < kNoiseFrames; ++i)
            signal[i] = static_cast<float>(samples[i].real());
    }
    return noise;
}

CBandFilter::CBandFilter(std::uint32_t rate, Probe probe)
    : m_rate(rate), m_isHighPass(probe == Probe::Click),
      m_warpedEdge(std::tan(std::numbers::pi * (m_isHighPass ? kClickEdgeHz : kThumpEdgeHz) / rate))
{
    const int order = m_isHighPass ? kClickOrder : kThumpOrder;
    const double omega = 2 * std::atan(m_warpedEdge);
    const double cosine = std::cos(omega);
    for (int section = 0; section < order / 2; ++section) {
        // The poles of the analogue filter, in conjugate pairs.
        const double q = 1 / (2 * std::cos((2 * section + 1) * std::numbers::pi / (2 * order)));
        const double alpha = std::sin(omega) / (2 * q);
        const double a0 = 1 + alpha;
        // Coefficients are stored divided by a0, so Filter needs no division.
        const double b0 = (m_isHighPass ? 1 + cosine : 1 - cosine) / 2 / a0;
        m_sections.push_back({b0, m_isHighPass ? -2 * b0 : 2 * b0, b0, -2 * cosine / a0, (1 - alpha) / a0});
    }
}

// Works in place, section after section, each starting from silence. A signal must therefore be
// given whole, as a second call would not carry on from the first.
void CBandFilter::Filter(std::vector<double>& signal) const
{
    for (const Section& section : m_sections) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& sample : signal) {
            const double y =
                section.b0 * sample + section.b1 * x1 + section.b2 * x2 - section.a1 * y1 - section.a2 * y2;
            // The input is remembered before the sample is overwritten with the output; the other
            // order would feed the filter its own result.
            x2 = std::exchange(x1, sample);
            y2 = std::exchange(y1, y);
            sample = y;
        }
    }
}

// For 999 Hz at a rate of 48000 Hz the click filter's ratio is about 8.8, and its 20th power
// leaves the noise some 189 dB down. At the edge the gain is one half. At 0 Hz the high-pass ratio
// becomes infinite and the gain 0.
double CBandFilter::PowerGain(double hz) const
{
    const double warped = std::tan(std::numbers::pi * hz / m_rate);
    const double ratio = m_isHighPass ? m_warpedEdge / warped : warped / m_warpedEdge;
    return 1 / (1 + std::pow(ratio, 2.0 * static_cast<double>(2 * m_sections.size())));
}

double BandPeakDb(const std::vector<std::vector<double>>& band, std::size_t start, std::size_t frames, double level)
{
    double peak = 0;
    for (const std::vector<double>& channel : band) {
        for (std::size_t i = start; i < start + frames; ++i)
            peak = std::max(peak, std::abs(channel[i]));
    }
    // Silence in the band counts as -300 even when the level is 0 too; a peak without any level to
    // compare with counts as 300.
    return peak == 0 ? -300 : level == 0 ? 300 : 20 * std::log10(peak / level);
}

// One level for all channels together, so a silent channel lowers it. Frames and channels must not
// be 0, as their product is the divisor.
double RmsOf(const Channels& output, std::size_t start, std::size_t frames)
{
    double energy = 0;
    for (const Signal& channel : output) {
        for (std::size_t i = start; i < start + frames; ++i)
            energy += static_cast<double>(channel[i]) * channel[i];
    }
    return std::sqrt(energy / static_cast<double>(frames * output.size()));
}

} // namespace Testing
