#include "host/options.h"

#include <algorithm>

namespace OrvaneHost {

const std::string_view kHelpText = R"(Usage: orvane-host IN.wav OUT.wav [options]

Runs the Orvane component on a WAV file, in place of the audio engine and the
companion application. It starts from freshly registered settings of its own.

  --device KIND            headphones (default), speakers, spdif, or microphone
                           (a capture endpoint)
  --app KIND               ordinary (default), communication, system, audio-pro
  --out-mask MASK          output layout; default 0x3 for playback, the input's
                           for capture and --only gfx
  --only lfx|gfx           default: the stream effect, then for playback the
                           endpoint effect
  --period FRAMES          frames per call; default 10 ms
  --profile FILE           import a profile's preset file first
  --set NAME=VALUE         store a setting, in the store that supplies it, before
                           the stream opens
  --at SECONDS:NAME=VALUE  change it in the running streams; it takes effect as
                           promptly, in audio time, as at real speed
  --get NAME               report the stream's value at the end
  --json                   the report as one JSON object
  --verbose                show the component's own log, its debug output, on
                           standard error. Some of its errors are expected on
                           a run that succeeds: registry keys and values that
                           are missing or already there, and "Truncating wave
                           format", as the component cuts the application's
                           identity off the stream's format
  --help                   show this text

NAME is a catalogue name, with or without kOvSet_ (see docs/settings.md). VALUE
is a number, floats separated by commas, text, or @FILE for bytes. --set, --at
and --get may repeat.

Input is PCM of 8 to 32 bits or float, of 1 to 8 channels. For playback on
headphones or speakers, those of its channels that are 7.1 speakers (in the
mask 0x63F) must number 1, 2, 4, 6 or 8, and the others are dropped; a mono
output needs a mono input. On spdif the audio passes untouched, so the input
must have the output's layout. A microphone, and --only gfx, take any layout.

Output is 32-bit float with the same number of frames, latency left in. The
exit status is 2 for a mistake in the command line and 1 for any other failure;
OUT.wav is then left as it was.
)";

namespace {

using OrvaneAPO::ApplicationKind;
using OrvaneSettings::FormFactor;

constexpr std::uint32_t kLongestPeriodFrames = 1U << 22;

template <class T>
struct NamedT {
    std::string_view name;
    T value;
};

constexpr NamedT<Device> kDevices[] = {
    {"headphones", {eRender, Headphones, FormFactor::Headphones}},
    {"speakers", {eRender, Speakers, FormFactor::Speakers}},
    {"spdif", {eRender, SPDIF, FormFactor::Spdif}},
    {"microphone", {eCapture, Microphone, FormFactor::Microphone}},
};

constexpr NamedT<ApplicationKind> kApplications[] = {
    {"ordinary", ApplicationKind::Ordinary},
    {"communication", ApplicationKind::Communication},
    {"system", ApplicationKind::System},
    {"audio-pro", ApplicationKind::AudioPro},
};

constexpr NamedT<EffectKind> kEffects[] = {{"lfx", EffectKind::Lfx}, {"gfx", EffectKind::Gfx}};

constexpr NamedT<bool Options::*> kFlags[] = {
    {"--json", &Options::wantsJson},
    {"--verbose", &Options::wantsLog},
    {"--help", &Options::wantsHelp},
};

template <class T, std::size_t Count>
const T* Find(const NamedT<T> (&table)[Count], std::string_view name)
{
    const NamedT<T>* entry = std::ranges::find(table, name, &NamedT<T>::name);
    return entry == std::end(table) ? nullptr : &entry->value;
}

template <class T, std::size_t Count, class Destination>
Outcome Choose(const NamedT<T> (&table)[Count], std::string_view name, Destination& choice)
{
    if (const T* value = Find(table, name)) {
        choice = *value;
        return {};
    }
    std::string names;
    for (const NamedT<T>& entry : table)
        names.append(names.empty() ? "" : ", ").append(entry.name);
    return Misuse("'%s' is none of: %s", name, names);
}

Outcome ParsePositive(std::string_view text, std::uint32_t highest, const char* what,
                      std::optional<std::uint32_t>& number)
{
    number = ParseWholeNumber(text, 1, highest);
    return number ? Outcome() : Misuse("'%s' is not %s", text, what);
}

Outcome ParseMask(std::string_view text, Options& options)
{
    return ParsePositive(text, UINT32_MAX, "a channel mask such as 0x3F", options.outputMask);
}

Outcome ParsePeriod(std::string_view text, Options& options)
{
    const std::string what = Formatted("a number of frames from 1 to %u", kLongestPeriodFrames);
    return ParsePositive(text, kLongestPeriodFrames, what.c_str(), options.periodFrames);
}

Outcome ParseProfile(std::string_view text, Options& options)
{
    options.profile = text;
    return {};
}

Outcome ParseChange(std::string_view text, Options& options)
{
    const std::size_t colon = text.find(':');
    const double seconds = ParseNumber(text.substr(0, colon)).value_or(-1);
    if (colon == std::string_view::npos || seconds < 0)
        return Misuse("'%s' is not of the form SECONDS:NAME=VALUE, with a time from 0 on", text);
    return ParseAssignment(text.substr(colon + 1), options.changesBySec[seconds].emplace_back());
}

Outcome ParseQuery(std::string_view name, Options& options)
{
    if (std::ranges::find(options.queries, name, &Query::name) != options.queries.end())
        return {};
    options.queries.push_back({std::string(name)});
    return FindSetting(name, options.queries.back().id);
}

using Parser = Outcome (*)(std::string_view text, Options& options);

constexpr NamedT<Parser> kParsers[] = {
    {"--device", [](std::string_view text, Options& options) { return Choose(kDevices, text, options.device); }},
    {"--app", [](std::string_view text, Options& options) { return Choose(kApplications, text, options.application); }},
    {"--out-mask", ParseMask},
    {"--only", [](std::string_view text, Options& options) { return Choose(kEffects, text, options.only); }},
    {"--period", ParsePeriod},
    {"--profile", ParseProfile},
    {"--set",
     [](std::string_view text, Options& options) { return ParseAssignment(text, options.settings.emplace_back()); }},
    {"--at", ParseChange},
    {"--get", ParseQuery},
};

/// An option's value follows it, or an equals sign. Takes it off `rest` in the first case.
Outcome ParseOption(std::string_view argument, std::span<const std::string>& rest, Options& options)
{
    if (const auto* flag = Find(kFlags, argument)) {
        options.** flag = true;
        return {};
    }

    const std::string_view name = argument.substr(0, argument.find('='));
    const Parser* parser = Find(kParsers, name);
    if (!parser)
        return Misuse("unknown option '%s' (try --help)", argument);

    std::string_view text;
    if (name != argument) {
        text = argument.substr(name.size() + 1);
    } else if (!rest.empty()) {
        text = rest.front();
        rest = rest.subspan(1);
    } else {
        return Misuse("%s needs a value (try --help)", name);
    }
    Outcome problem = (*parser)(text, options);
    if (problem)
        problem->text.insert(0, std::string(name) + ": ");
    return problem;
}

} // namespace

Outcome ParseOptions(std::span<const std::string> arguments, Options& options)
{
    std::vector<std::string_view> files;
    while (!arguments.empty() && !options.wantsHelp) {
        const std::string_view argument = arguments.front();
        arguments = arguments.subspan(1);
        if (argument.starts_with('-'))
            RETURN_IF_PROBLEM(ParseOption(argument, arguments, options));
        else
            files.push_back(argument);
    }
    if (options.wantsHelp)
        return {};
    if (files.size() != 2 || files[0].empty() || files[1].empty())
        return Misuse("expected two files, IN.wav and OUT.wav (try --help)");
    options.input = files[0];
    options.output = files[1];
    return {};
}

} // namespace OrvaneHost
