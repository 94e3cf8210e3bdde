// The four jobs by which the speed of the whole component is judged.
#pragma once

#include "host/options.h"

namespace Bench {

using Settings = std::vector<OrvaneHost::Assignment>;

struct Workload {
    OrvaneHost::Device device;
    Settings switches;   ///< one for each effect, all on
    Settings parameters; ///< whatever else differs from the defaults
};

/// "music", "room", "game", "voice", or "default" for playback with nothing changed. The input's layout is its file's.
std::optional<Workload> FindWorkload(std::string_view name);

} // namespace Bench
