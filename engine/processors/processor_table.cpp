// The one place that knows every kind of processor.

#include "engine/processors/ambient_nr.h"
#include "engine/processors/beam_forming.h"
#include "engine/processors/biquad.h"
#include "engine/processors/channel_detector.h"
#include "engine/processors/clarity.h"
#include "engine/processors/click_suppressor.h"
#include "engine/processors/compressor.h"
#include "engine/processors/delay.h"
#include "engine/processors/dynamic_3d_fir.h"
#include "engine/processors/equalizer.h"
#include "engine/processors/fft.h"
#include "engine/processors/fir.h"
#include "engine/processors/gain_matrix.h"
#include "engine/processors/mb_compressor.h"
#include "engine/processors/mix.h"
#include "engine/processors/parametric_eq.h"
#include "engine/processors/pass_through.h"
#include "engine/processors/sonic_mapper.h"
#include "engine/processors/sonic_mapper2.h"
#include "engine/processors/upmix.h"
#include "engine/processors/vbb_compressor.h"
#include "engine/processors/virtual_bass_boost.h"
#include "engine/processors/vu_meter.h"

namespace OrvaneXPE2 {
namespace {

const ASignalBlockProcessor* FindProcessor(EProcessorKind kind)
{
    if (kind >= EProcessorKind::ForwardPadded && kind <= EProcessorKind::ComplexInverseWindowed)
        return &SBP::FFT::GetProcessor(kind);

    // clang-format off
    switch (kind) {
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
    default:                               return nullptr;
    }
    // clang-format on
}

} // namespace

Result ASignalBlockProcessor::GetSBP(std::uint64_t kind, const ASignalBlockProcessor*& processor)
{
    constexpr std::string_view kContext = "OrvaneXPE2::ASignalBlockProcessor::GetSBP";
    if (kind >= kProcessorKindCount)
        return ReportError(kContext, Result::OutOfBounds, u"Unknown signal block processor");
    const ASignalBlockProcessor* found = FindProcessor(EProcessorKind{kind});
    if (!found)
        return ReportError(kContext, Result::InvalidParameter,
                           u"Processing block #%u is not available in this XPE implementation", kind);
    processor = found;
    return Result::Ok;
}

} // namespace OrvaneXPE2
