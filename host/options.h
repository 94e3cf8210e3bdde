// The host's command line.
#pragma once

#include "apo/extended_formats.h"
#include "host/companion/value.h"
#include "platform/com/audio_devices.h"
#include "settings/form_factor.h"

#include <map>

namespace OrvaneHost {

/// A kind of device, as an endpoint tells it and as the settings know it.
struct Device {
    EDataFlow flow = eRender;
    std::uint32_t endpointKind = Headphones; ///< an `EndpointFormFactor`
    OrvaneSettings::FormFactor settingsKind = OrvaneSettings::FormFactor::Headphones;
};

enum class EffectKind { Lfx, Gfx };

struct Query {
    std::string name; ///< as it was given
    SettingId id;
};

struct Options {
    std::string input;
    std::string output;
    Device device;
    OrvaneAPO::ApplicationKind application = OrvaneAPO::ApplicationKind::Ordinary;
    std::optional<std::uint32_t> outputMask;
    std::optional<EffectKind> only;
    std::optional<std::uint32_t> periodFrames;
    std::optional<std::string> profile;
    std::vector<Assignment> settings;
    std::map<double, std::vector<Assignment>> changesBySec;
    std::vector<Query> queries;
    bool wantsJson = false;
    bool wantsLog = false;
    bool wantsHelp = false;
};

extern const std::string_view kHelpText;

Outcome ParseOptions(std::span<const std::string> arguments, Options& options);

} // namespace OrvaneHost
