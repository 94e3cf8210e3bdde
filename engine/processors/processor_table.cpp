// The one place that knows every kind of processor.

#include "engine/processors/analysers/channel_detector.h"
#include "engine/processors/analysers/sonic_mapper.h"
#include "engine/processors/analysers/sonic_mapper2.h"
#include "engine/processors/analysers/vu_meter.h"
#include "engine/processors/dynamics/compressor.h"
#include "engine/processors/dynamics/mb_compressor.h"
#include "engine/processors/dynamics/vbb_compressor.h"
#include "engine/processors/dynamics/virtual_bass_boost.h"
#include "engine/processors/filters/biquad.h"
#include "engine/processors/filters/clarity.h"
#include "engine/processors/filters/equalizer.h"
#include "engine/processors/filters/fft.h"
#include "engine/processors/filters/fir.h"
#include "engine/processors/filters/parametric_eq.h"
#include "engine/processors/routing/click_suppressor.h"
#include "engine/processors/routing/delay.h"
#include "engine/processors/routing/gain_matrix.h"
#include "engine/processors/routing/mix.h"
#include "engine/processors/routing/pass_through.h"
#include "engine/processors/spatial/dynamic_3d_fir.h"
#include "engine/processors/spatial/upmix.h"
#include "engine/processors/voice/ambient_nr.h"
#include "engine/processors/voice/beam_forming.h"

namespace OrvaneXPE2 {
namespace {

// Maps a kind to its processor, or to null when there is none here; GetSBP turns null into an
// error. The pointer refers to an object that its own namespace provides, so the caller must not
// delete it.
const ASignalBlockProcessor* FindProcessor(EProcessorKind kind)
{
    // The test goes by enumerator value, both ends included. It comes before the switch, so a kind
    // added to the enum between these two would go to FFT even if it had a case below. FFT also
    // gets the kind itself, since one function serves the whole range.
    if (kind >= EProcessorKind::ForwardPadded && kind <= EProcessorKind::ComplexInverseWindowed)
        return &SBP::FFT::GetProcessor(kind);

    // clang-format off
    switch (kind) {
    // A new kind needs its header above and a case here. If the case is left out the code still
    // compiles, and the kind ends in the default.
    case EProcessorKind::AmbientNR:        return &SBP::AmbientNR::GetProcessor();
    case EProcessorKind::BeamForming:      return &SBP::BeamForming::GetProcessor();
    case EProcessorKind::BiQuad:           return &SBP::BiQuad::GetProcessor();
    case EProcessorKind::ChannelDetector:  return &SBP::ChannelDetector::GetProcessor();
    case EProcessorKind::Clarity:          return &SBP::Clarity::GetProcessor();
    case EProcessorKind::ClickSuppressor:  return &SBP::ClickSuppressor::GetProcessor();
    case EProcessorKind::Compressor:       return &SBP::Compressor::GetProcessor();
    case EProcessorKind::Delay:            return &SBP::Delay::GetProcessor();
    case EProcessorKind::Dispatch:         return &SBP::Dispatch::GetProcessor();
    case EProcessorKind::Dynamic3DFIR:     return &SBP::Dynamic3DFIR::GetProcessor();
    case EProcessorKind::Equalizer:        return &SBP::Equalizer::GetProcessor();
    case EProcessorKind::FIR:              return &SBP::FIR::GetProcessor();
    case EProcessorKind::GainMatrix:       return &SBP::GainMatrix::GetProcessor();
    case EProcessorKind::MBCompressor:     return &SBP::MBCompressor::GetProcessor();
    case EProcessorKind::Mix:              return &SBP::Mix::GetProcessor();
    case EProcessorKind::ParametricEQ:     return &SBP::ParametricEQ::GetProcessor();
    case EProcessorKind::PassThrough:      return &SBP::PassThrough::GetProcessor();
    case EProcessorKind::SonicMapper2:     return &SBP::SonicMapper2::GetProcessor();
    case EProcessorKind::SonicMapper:      return &SBP::SonicMapper::GetProcessor();
    case EProcessorKind::UpMix3From2:      return &SBP::UpMix3From2::GetProcessor();
    case EProcessorKind::UpMix8FromAny:    return &SBP::UpMix8FromAny::GetProcessor();
    case EProcessorKind::VBBCompressor:    return &SBP::VBBCompressor::GetProcessor();
    case EProcessorKind::VirtualBassBoost: return &SBP::VirtualBassBoost::GetProcessor();
    case EProcessorKind::VUMeter:          return &SBP::VUMeter::GetProcessor();
    // Reached by kinds that are within the count but have no case. With a default present, the
    // usual compiler warning about unhandled enumerators stays silent.
    default:                               return nullptr;
    }
    // clang-format on
}

} // namespace

// Writes `processor` only on success; after either error it holds what the caller put there. The
// two error codes tell a number that is no kind from a kind that has no processor.
Result ASignalBlockProcessor::GetSBP(std::uint64_t kind, const ASignalBlockProcessor*& processor)
{
    constexpr std::string_view kContext = "OrvaneXPE2::ASignalBlockProcessor::GetSBP";
    // Valid numbers run from 0 to kProcessorKindCount - 1, so the count itself is already refused.
    if (kind >= kProcessorKindCount)
        return ReportError(kContext, Result::OutOfBounds, u"Unknown signal block processor");
    // The braces allow no narrowing, so the 64-bit number reaches the enum whole.
    const ASignalBlockProcessor* found = FindProcessor(EProcessorKind{kind});
    if (!found)
        return ReportError(kContext, Result::InvalidParameter,
                           u"Processing block #%u is not available in this XPE implementation", kind);
    processor = found;
    return Result::Ok;
}

} // namespace OrvaneXPE2
