#include "foundation/signal/biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace SignalPrimitives {
namespace {

BiQuadTaps Rounded(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {static_cast<float>(b0), static_cast<float>(b1), static_cast<float>(b2),
            static_cast<float>(a0), static_cast<float>(a1), static_cast<float>(a2)};
}

/// 0 for an unknown type.
double QualityOf(const BiQuadParameters& parameters, double w0, double a)
{
    const double shape = parameters.shape;
    if (parameters.flags & BiQuadParameters::kShapeIsQ)
        return shape;

    switch (parameters.type) {
    case BiQuadType::LowPass:
    case BiQuadType::HighPass:
    case BiQuadType::AllPass:
        return shape;
    case BiQuadType::LowShelf:
    case BiQuadType::HighShelf:
        return 1 / std::sqrt((1 / shape - 1) * (a + 1 / a) + 2);
    case BiQuadType::BandPassSkirt:
    case BiQuadType::BandPass:
    case BiQuadType::Notch:
    case BiQuadType::Peaking:
        return 0.5 / std::sinh(std::numbers::ln2 / 2 * shape * w0 / std::sin(w0));
    default:
        return 0;
    }
}

/// A high shelf is a low shelf mirrored about a quarter of the sample rate; `side` is 1 for low and -1 for high.
BiQuadTaps Shelf(double side, double cosine, double alpha, double a)
{
    const double c = side * cosine;
    const double slope = 2 * std::sqrt(a) * alpha;
    const double zeros = (a + 1) - (a - 1) * c;
    const double poles = (a + 1) + (a - 1) * c;
    return Rounded(a * (zeros + slope), side * 2 * a * ((a - 1) - (a + 1) * c), a * (zeros - slope), poles + slope,
                   side * -2 * ((a - 1) + (a + 1) * c), poles - slope);
}

BiQuadTaps TapsOf(BiQuadType type, double w0, double q, double a)
{
    const double c = std::cos(w0), s = std::sin(w0);
    const double alpha = s / (2 * q);
    const auto withZeros = [&](double b0, double b1, double b2) {
        return Rounded(b0, b1, b2, 1 + alpha, -2 * c, 1 - alpha);
    };
    switch (type) {
    case BiQuadType::LowPass:
        return withZeros((1 - c) / 2, 1 - c, (1 - c) / 2);
    case BiQuadType::HighPass:
        return withZeros((1 + c) / 2, -(1 + c), (1 + c) / 2);
    case BiQuadType::BandPassSkirt:
        return withZeros(s / 2, 0, -s / 2);
    case BiQuadType::BandPass:
        return withZeros(alpha, 0, -alpha);
    case BiQuadType::Notch:
        return withZeros(1, -2 * c, 1);
    case BiQuadType::AllPass:
        return withZeros(1 - alpha, -2 * c, 1 + alpha);
    case BiQuadType::Peaking:
        return Rounded(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
    case BiQuadType::LowShelf:
        return Shelf(1, c, alpha, a);
    case BiQuadType::HighShelf:
        return Shelf(-1, c, alpha, a);
    default:
        return {};
    }
}

/// Within a few hertz of either end of the band, rounding to floats can push a pole onto or over the unit circle.
/// Moves it back by the least step, and with it a zero that is meant to cancel it.
void KeepStable(BiQuadTaps& taps)
{
    const double limit = static_cast<double>(taps.a0) + taps.a2;
    if (limit <= 0 || std::abs(taps.a1) < limit)
        return;
    auto inside = static_cast<float>(limit);
    if (inside >= limit)
        inside = std::nextafter(inside, 0.0f);
    const float a1 = std::copysign(inside, taps.a1);
    if (taps.b1 == taps.a1)
        taps.b1 = a1;
    taps.a1 = a1;
}

std::optional<BiQuadTaps> Design(const BiQuadParameters& parameters, double sampleRate)
{
    if (parameters.type == BiQuadType::None)
        return BiQuadTaps{};

    const double w0 = 2 * std::numbers::pi * parameters.frequency / sampleRate;
    if (!(parameters.frequency > 0 && parameters.frequency < sampleRate / 2 && std::cos(w0) < 1))
        return std::nullopt;

    const double a = std::pow(10.0, parameters.gain / 40.0);
    const double q = QualityOf(parameters, w0, a);
    if (!(q > 0))
        return std::nullopt;

    BiQuadTaps taps = TapsOf(parameters.type, w0, q, a);
    const auto all = {taps.b0, taps.b1, taps.b2, taps.a0, taps.a1, taps.a2};
    if (taps.a0 == 0 || taps.b0 == 0 || !std::ranges::all_of(all, [](float tap) { return std::isfinite(tap); }))
        return std::nullopt;
    KeepStable(taps);
    return taps;
}

} // namespace

Result BiQuadParameters::GenTaps(double sampleRate, BiQuadTaps& taps) const
{
    const std::optional<BiQuadTaps> designed = Design(*this, sampleRate);
    if (!designed) {
        return ReportError("SignalPrimitives::BiQuadParameters::GenTaps", Result::InvalidParameter,
                           u"BiQuad parameters out of supported range");
    }
    taps = *designed;
    return Result::Ok;
}

Result BiQuadParameters::Validate(double sampleRate) const
{
    if (type > BiQuadType::HighShelf)
        return ReportError("SignalPrimitives::BiQuadParameters::Validate", Result::InvalidParameter,
                           u"Unknown bi-quad type");
    BiQuadTaps taps;
    return GenTaps(sampleRate, taps);
}

} // namespace SignalPrimitives
