/*
 * Supplies the squared-sine window with which compressors measure a frame and fade between gains.
 * Declare must ask for the table that the constructor later looks up, with the same frame order.
 */
#include "engine/processors/dynamics/compressor_window.h"

#include "foundation/signal/decibels.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2::SBP {

using namespace SignalPrimitives;

void CCompressorWindow::Declare(const SBPLayout& layout, TableNeeds& needs)
{
    needs.Add(ETable::SquaredSineWindow, layout.specs.FrameOrder());
}

CCompressorWindow::CCompressorWindow(const SBPKernelContext& context)
    : m_window(context.Tables().Table(ETable::SquaredSineWindow, context.Specs().FrameOrder())),
      m_channelCount(context.InputCount())
{}

float CCompressorWindow::LevelDb(float energy, bool averageChannels) const
{
    // The mean of the fourth power of a sine. Dividing by it undoes the window's loss, so a steady
    // signal reads at its own power.
    constexpr float kMeanSquare = 3.0f / 8; // of the window
    const std::size_t samples = m_window.size() * (averageChannels ? m_channelCount : 1);
    return PowerToDbFloored(energy / (kMeanSquare * static_cast<float>(samples)));
}

void CCompressorWindow::CrossFade(float from, float to, std::span<float> gains) const
{
    ScaleAndOffset(Rising(), to - from, from, gains);
    // Rounding could carry a gain slightly past either end, and so over a limiter's ceiling.
    Clamp(gains, std::min(from, to), std::max(from, to), gains);
}

} // namespace OrvaneXPE2::SBP
