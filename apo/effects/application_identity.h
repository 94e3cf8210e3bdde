// Which application a stream belongs to: from its wave format if that tells, else from what the companion
// application has left in the registry.
#pragma once

#include "apo/extended_formats.h"

#include <optional>
#include <string>

namespace OrvaneAPO {

struct ApplicationIdentity {
    std::u16string name; ///< or the path of its executable
    ApplicationKind kind = ApplicationKind::Ordinary;
};

/// The kind is the deciding one: a `ForcedType` in the registry overrules the application's own.
ApplicationIdentity IdentifyApplication(const WAVEFORMATEX& format);

/// The format as a `WaveFormatExtensible_PID`, if it is one.
std::optional<WaveFormatExtensible_PID> AsPidFormat(const WAVEFORMATEX& format);

} // namespace OrvaneAPO
