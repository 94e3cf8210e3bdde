#include "foundation/signal/biquad.h"

#include "foundation/signal/kernels/kernel_table.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace SignalPrimitives {
namespace {

using Taps = std::array<double, kBiQuadTapRows>;
using Delays = std::array<double, kBiQuadDelayRows>;

/// The entries of one channel in consecutive rows.
template <class Column>
Column ReadColumn(const double* first, std::size_t rowLength)
{
    Column column;
    for (std::size_t row = 0; row < column.size(); ++row)
        column[row] = first[row * rowLength];
    return column;
}

/// How a section would ring out if its input stopped: its delay lines give it a push, from which it swings out to
/// about push / stiffness.
struct Ringing {
    double push, stiffness;
};

Ringing RingingOf(const Taps& taps, const Delays& delays)
{
    const auto [b0, b1, b2, minusA1, minusA2] = taps;
    const auto [x1, x2, y1, y2] = delays;
    const double next = b1 * x1 + b2 * x2 + minusA1 * y1 + minusA2 * y2;
    const double afterNext = b2 * x1 + minusA2 * y1;

    // The poles' distance from the nearer end of the band, or their damping if that is more.
    const double distance = std::sqrt(std::max(1 - std::abs(minusA1) - minusA2, 1e-18));
    return {minusA1 > 0 ? next + afterNext : next - afterNext, std::max(distance, 1 + minusA2)};
}

/// The output before last that a section should remember when its taps change.
///
/// Mostly that is the true one. But poles near 0 Hz would carry the slope of any treble in the delay lines on for
/// hundreds of samples, into a burst far above the signal. Then the slope is eased, to swing as far as it did before.
double OutputBeforeLastFor(const Taps& oldTaps, const Taps& newTaps, const Delays& delays)
{
    const auto [x1, x2, y1, y2] = delays;
    const Ringing before = RingingOf(oldTaps, delays), after = RingingOf(newTaps, delays);
    const double oldSwing = std::abs(before.push / before.stiffness);
    const double harmless = std::max({oldSwing, std::abs(x1), std::abs(x2), std::abs(y1), std::abs(y2)});

    const double minusA2 = newTaps.back();
    const bool ringsLong = minusA2 < -0.5;
    if (ringsLong && std::abs(after.push / after.stiffness) > harmless)
        return y2 + (std::copysign(oldSwing * after.stiffness, after.push) - after.push) / minusA2;
    return y2;
}

} // namespace

CBiQuadCascade::CBiQuadCascade(std::size_t sectionCount, std::size_t channelCount)
    : m_sectionCount(sectionCount), m_channelCount(channelCount), m_rowLength(ChannelsAtCostOf(channelCount)),
      m_taps(sectionCount * kBiQuadTapRows * m_rowLength), m_delays(sectionCount * kBiQuadDelayRows * m_rowLength)
{
    for (std::size_t section = 0; section < sectionCount; ++section)
        SetTaps(section, {});
}

std::size_t CBiQuadCascade::ChannelsAtCostOf(std::size_t channelCount)
{
    return (channelCount + kBiQuadRowStep - 1) / kBiQuadRowStep * kBiQuadRowStep;
}

void CBiQuadCascade::SetSectionCount(std::size_t count)
{
    if (count > m_sectionCount) {
        const auto rows = std::span(m_delays).subspan(m_sectionCount * kBiQuadDelayRows * m_rowLength,
                                                      (count - m_sectionCount) * kBiQuadDelayRows * m_rowLength);
        std::ranges::fill(rows, 0.0);
    }
    m_sectionCount = count;
}

std::size_t CBiQuadCascade::RingFrames(double decayDb, std::size_t limit) const
{
    double slowest = 0; // the largest pole radius
    for (std::size_t section = 0; section < m_sectionCount; ++section) {
        for (std::size_t channel = 0; channel < m_channelCount; ++channel) {
            const Taps taps = ReadColumn<Taps>(&m_taps[section * kBiQuadTapRows * m_rowLength + channel], m_rowLength);
            // The poles are the roots of z² - minusA1 z - minusA2.
            const double minusA1 = taps[3], minusA2 = taps[4];
            const double discriminant = minusA1 * minusA1 + 4 * minusA2;
            const double radius =
                discriminant < 0 ? std::sqrt(-minusA2) : (std::abs(minusA1) + std::sqrt(discriminant)) / 2;
            slowest = std::max(slowest, radius);
        }
    }
    if (slowest <= 0)
        return 0;
    if (slowest >= 1)
        return limit;
    const double frames = decayDb / 20 * std::log(10.0) / -std::log(slowest);
    return std::min(limit, static_cast<std::size_t>(std::ceil(frames)));
}

void CBiQuadCascade::SetTaps(std::span<const BiQuadTaps> taps)
{
    for (std::size_t section = 0; section < taps.size(); ++section)
        SetTaps(section, taps[section]);
}

void CBiQuadCascade::SetTaps(std::size_t section, const BiQuadTaps& taps)
{
    for (std::size_t channel = 0; channel < m_channelCount; ++channel)
        SetChannelTaps(channel, section, taps);
}

void CBiQuadCascade::SetChannelTaps(std::size_t channel, std::size_t section, const BiQuadTaps& taps)
{
    // Divided in double precision: a second rounding to floats would audibly move the poles of a low filter.
    Taps normalised = {taps.b0, taps.b1, taps.b2, -taps.a1, -taps.a2};
    for (double& tap : normalised)
        tap /= taps.a0;

    double* const tapColumn = &m_taps[section * kBiQuadTapRows * m_rowLength + channel];
    double* const delayColumn = &m_delays[section * kBiQuadDelayRows * m_rowLength + channel];
    delayColumn[(kBiQuadDelayRows - 1) * m_rowLength] = OutputBeforeLastFor(
        ReadColumn<Taps>(tapColumn, m_rowLength), normalised, ReadColumn<Delays>(delayColumn, m_rowLength));
    for (std::size_t row = 0; row < kBiQuadTapRows; ++row)
        tapColumn[row * m_rowLength] = normalised[row];
}

void CBiQuadCascade::Clear()
{
    std::ranges::fill(m_delays, 0.0);
}

void CBiQuadCascade::CopyDelayLines(std::size_t channel, const CBiQuadCascade& source, std::size_t sourceChannel)
{
    for (std::size_t row = 0; row < std::min(m_sectionCount, source.m_sectionCount) * kBiQuadDelayRows; ++row)
        m_delays[row * m_rowLength + channel] = source.m_delays[row * source.m_rowLength + sourceChannel];
}

void CBiQuadCascade::Process(std::span<const float* const> inputs, std::span<float* const> outputs, std::size_t count)
{
    Kernels().runBiQuads({m_taps.data(), m_delays.data(), m_rowLength, m_sectionCount}, Front(inputs, outputs.size()),
                         outputs.data(), outputs.size(), count);
}

} // namespace SignalPrimitives
