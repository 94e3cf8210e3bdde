// Dynamic3DFIR places each input at a direction around the listener, by filtering it with the nearest responses of a
// three-dimensional base. It takes overlap-save spectra and gives samples; a source that moves is cross-faded.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2::SBP::Dynamic3DFIR {

/// Optional.
struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    bool bBaseChannelLayout = false; ///< the outputs are the base's channels in order, whatever their speakers
};

struct UserSettings {
    /// One for each input port. The unit clamps those that it uses, in place.
    std::array<SphericalCoord, kMaxChannels> aStreamCoordinates;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::Dynamic3DFIR
