// BiQuad runs a fixed number of second-order sections, given as taps or as parameters, on every channel.
#pragma once

#include "engine/framework/processor.h"
#include "foundation/signal/biquad.h"

namespace SignalPrimitives {

Common::CTypeInfo Describe(Common::Tag<BiQuadTaps>);
Common::CTypeInfo Describe(Common::Tag<BiQuadType>);
Common::CTypeInfo Describe(Common::Tag<BiQuadParameters>);

} // namespace SignalPrimitives

namespace OrvaneXPE2::SBP::BiQuad {

enum class EBiQuadType : std::uint32_t { Taps, Parameters };

struct StaticSettings {
    std::uint64_t nSize = sizeof(StaticSettings);
    EBiQuadType eBiQuadType = EBiQuadType::Taps;
    std::uint64_t nBiQuads = 1;
};

/// The list that the unit's `eBiQuadType` names has `nBiQuads` sections, and the other is empty. Those of a new unit
/// do nothing.
struct UserSettings {
    std::vector<SignalPrimitives::BiQuadTaps> aTaps = {};
    std::vector<SignalPrimitives::BiQuadParameters> aParameters = {};

    Result Validate(const SBPLayoutHead& head) const;
};

Common::CTypeInfo Describe(Common::Tag<UserSettings>);

const ASignalBlockProcessor& GetProcessor();

} // namespace OrvaneXPE2::SBP::BiQuad
