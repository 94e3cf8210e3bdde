/*
 * Keeps the gain weights of two sides, an incoming and an outgoing source, and mixes their audio
 * by them. Each side holds three weights at successive block boundaries: samples ramp over the
 * last two, a spectrum's frame over all three, one pair per half. Advance moves them on by a block
 * and begins a fade when the source changes; the queries then tell which sides are heard, and the
 * mix functions apply the same weights.
 */
#include "engine/components/unit_fade.h"

#include "engine/framework/output_port.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2 {
namespace {

using namespace SignalPrimitives;

/// The weights that a block, or a spectrum's frame, spans.
std::span<const float> Span(const CUnitFade::Weights& weights, bool isSpectrum)
{
    return std::span(weights).last(isSpectrum ? 3 : 2);
}

bool IsSilent(const CUnitFade::Weights& weights, bool isSpectrum)
{
    return std::ranges::all_of(Span(weights, isSpectrum), [](float weight) { return weight == 0; });
}

} // namespace

void CUnitFade::Start(ESource source, float weight)
{
    m_incoming = {source, {weight, weight, weight}};
    m_outgoing = {};
}

void CUnitFade::Enter(ESource source, float weight)
{
    // Silent up to the last boundary, so a block of samples rises from 0 to `weight`, while a
    // spectrum rises only in its frame's second half.
    m_incoming = {source, {0, 0, weight}};
    m_outgoing = {};
}

void CUnitFade::Advance(ESource source, float weight, bool takesOver)
{
    for (Side* side : {&m_incoming, &m_outgoing})
        side->weights = {side->weights[1], side->weights[2], 0};
    m_incoming.weights[2] = weight;

    // A fade that has not ended yet is cut short: switches come a settings read apart, which is several blocks.
    if (source != m_incoming.source || takesOver) {
        // The shift has put the last weight reached at index 1, so the old side falls from there
        // without a jump. From a steady 1 to a new source at 1, outgoing becomes {1, 1, 0} and
        // incoming {0, 0, 1}. One block later outgoing is {1, 0, 0}: silent for samples, still
        // heard in a spectrum.
        m_outgoing = m_incoming;
        m_outgoing.weights[2] = 0;
        // Both sides would otherwise carry the same source and could not be told apart.
        if (source == m_incoming.source)
            m_outgoing.source = ESource::OutgoingFilter;
        m_incoming = {source, {0, 0, weight}};
    }
}

void CUnitFade::Continue(ESource from, ESource to)
{
    for (Side* side : {&m_incoming, &m_outgoing}) {
        if (side->source == from)
            side->source = to;
    }
}

bool CUnitFade::PlaysNext(ESource source, bool isSpectrum) const
{
    // The outgoing weights as the next Advance will shift them, if it starts no new fade.
    const Weights next = {m_outgoing.weights[1], m_outgoing.weights[2], 0};
    return m_incoming.source == source || (m_outgoing.source == source && !IsSilent(next, isSpectrum));
}

bool CUnitFade::IsSteadyNext(bool isSpectrum) const
{
    const Weights& in = m_incoming.weights;
    const Weights next = {m_outgoing.weights[1], m_outgoing.weights[2], 0};
    return IsSilent(next, isSpectrum) && (!isSpectrum || in[1] == in[2]);
}

bool CUnitFade::IsSteady(bool isSpectrum) const
{
    const std::span<const float> weights = Span(m_incoming.weights, isSpectrum);
    return !HasOutgoing(isSpectrum) && std::ranges::adjacent_find(weights, std::not_equal_to()) == weights.end();
}

bool CUnitFade::HasOutgoing(bool isSpectrum) const
{
    return !IsSilent(m_outgoing.weights, isSpectrum);
}

bool CUnitFade::IsOver(bool isSpectrum) const
{
    return !HasOutgoing(isSpectrum) && IsSilent(m_incoming.weights, isSpectrum);
}

std::span<const float> CUnitFade::MixSamples(std::span<float> outgoing, std::span<float> incoming,
                                             const COutputPort& output) const
{
    const Weights& in = m_incoming.weights;
    const Weights& out = m_outgoing.weights;
    if (!HasOutgoing(false)) {
        ScaleRamped(incoming, in[1], in[2], incoming);
    } else if (out[1] == in[2] && in[1] == 0) {
        // A plain cross-fade, which gives back the very samples where both sides agree.
        Subtract(incoming, outgoing, incoming);
        // The ramp scales only the difference, so equal inputs leave exact zeros here and the
        // outgoing samples pass with just the gain in[2].
        ScaleRamped(incoming, 0, in[2], incoming);
        AddScaled(outgoing, in[2], incoming);
    } else {
        ScaleRamped(incoming, in[1], in[2], incoming);
        AddScaledRamped(outgoing, out[1], 0, incoming);
    }
    output.Write(incoming);
    return incoming;
}

std::span<const float> CUnitFade::MixSpectra(std::span<const float> outgoing, std::span<const float> incoming,
                                             std::span<float> work, CSharedTables& tables,
                                             const COutputPort& output) const
{
    const std::size_t half = incoming.size() / 2;
    // `work` must hold two frames: the sum, and a scratch frame that each side reuses and that
    // finally holds the returned spectrum.
    const std::span<float> sum = work.first(incoming.size());
    const std::span<float> frame = work.subspan(incoming.size(), incoming.size());
    Zero(sum);
    const auto add = [&](std::span<const float> spectrum, const Weights& weights) {
        tables.Inverse(spectrum, frame);
        // A ramp in time is no plain gain on a spectrum, hence the inverse transform. The second
        // half's ramp recurs on the next frame's first half.
        AddScaledRamped(frame.first(half), weights[0], weights[1], sum.first(half));
        AddScaledRamped(frame.last(half), weights[1], weights[2], sum.last(half));
    };
    if (HasOutgoing(true))
        add(outgoing, m_outgoing.weights);
    if (!IsSilent(m_incoming.weights, true))
        add(incoming, m_incoming.weights);
    tables.Forward(sum, frame);
    output.Write(frame);
    return frame;
}

} // namespace OrvaneXPE2
