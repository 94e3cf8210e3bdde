#include "tools/speakers.h"

namespace OrvaneTools {
namespace {

/// An inverse rings on both sides of its peak, which therefore sits well inside the response.
constexpr double kModellingDelaySec = 96 / kSampleRate;

/// The most that the inverse may amplify. Less in the bass, where cancelling costs cone travel and places nothing,
/// and in the treble, where it would hold for one pair of ears in one spot.
double BoostLimitDb(double hz)
{
    return 14.5 - 20 * Ramp(hz, 450, 0) - 10 * Ramp(hz, 5000, 9000);
}

/// Tikhonov's inverse, whose gain peaks at 1 / (2 √β) (Kirkeby et al., "Fast deconvolution of multichannel systems
/// using regularization", 1998).
Complex Invert(Complex path, double hz)
{
    const double beta = 0.25 * std::pow(10, -BoostLimitDb(hz) / 10);
    return std::conj(path) / (std::norm(path) + beta);
}

/// In a symmetric set-up the sum and the difference of the two sides do not mix, so each is inverted by itself.
Spectrum SolveFeed(const Ring& head, std::size_t source, std::size_t speaker)
{
    Spectrum feed(kDesignBins);
    for (std::size_t bin = 0; bin < kDesignBins; ++bin) {
        const double hz = BinHz(bin, kDesignBins);
        for (const double sign : {1.0, -1.0}) {
            const Complex wanted = head[source][bin] + sign * head[Mirror(source)][bin];
            const Complex path = head[speaker][bin] + sign * head[Mirror(speaker)][bin];
            feed[bin] += 0.5 * wanted * Invert(path, hz) * Delay(hz, kModellingDelaySec);
        }
    }
    return feed;
}

/// Most of a lateral source's feeds cancels at the ears, but not in the room, where it would boom and drown the
/// centre. This filter brings their power toward what the head gathers from that direction, relative to a speaker's.
/// It is the same for both speakers, so the differences between the ears stay as they are.
Spectrum DesignPowerEqualiser(const Curve& fed, const Curve& source, const Curve& speaker)
{
    // Not all the way: the listener hears the direct sound too, and that was right before.
    constexpr double kShareOfExcessRemoved = 0.6;

    Curve gains(kDesignBins);
    for (std::size_t bin = 0; bin < kDesignBins; ++bin) {
        const double excess = fed[bin] * speaker[bin] / source[bin];
        gains[bin] = std::pow(excess, -0.5 * (excess > 1 ? kShareOfExcessRemoved : 1));
    }
    return MinimumPhase(gains);
}

Curve BroadPower(const Ring& ring, std::size_t point)
{
    return Smooth(PairPower(ring, point), 1, 100, 12000);
}

} // namespace

Ring CancelCrosstalk(const Ring& head, std::size_t speakerDeg)
{
    const std::size_t speaker = speakerDeg / kDegreesPerPoint;
    Ring feeds;
    for (std::size_t point = 0; point < kRingPoints; ++point)
        feeds[point] = SolveFeed(head, point, speaker);

    const Curve speakerPower = BroadPower(head, speaker);
    Ring equalised = feeds;
    for (std::size_t point = 0; point < kRingPoints; ++point) {
        const Spectrum equaliser =
            DesignPowerEqualiser(BroadPower(feeds, point), BroadPower(head, point), speakerPower);
        for (std::size_t bin = 0; bin < kDesignBins; ++bin)
            equalised[point][bin] *= equaliser[bin];
    }
    return equalised;
}

} // namespace OrvaneTools
