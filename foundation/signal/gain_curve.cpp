/*
 * Walks the bins once from left to right, holding the two nodes around the current bin and
 * evaluating a cubic between them. This relies on the points being sorted first. Two added nodes
 * at 0 dB lie outside all bins and points, so each bin has a node on both sides.
 */
#include "foundation/signal/gain_curve.h"

#include "foundation/signal/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace SignalPrimitives {
namespace {

struct Node {
    double x, y, slope;
};

/// The cubic through both nodes with their slopes.
double Hermite(const Node& left, const Node& right, double x)
{
    // A bin on a node gets its value without rounding.
    if (x == right.x)
        return right.y;
    const double width = right.x - left.x;
    const double mean = (right.y - left.y) / width;
    const double c2 = (mean - left.slope) / width;
    const double c3 = (left.slope + right.slope - 2 * mean) / (width * width);
    const double t = x - left.x;
    // From (0, 0) to (2, 8) with level ends, mean = 4, c2 = 2 and c3 = -2, so x = 1 gives 2 + (-1)
    // * (-2) = 4, half way up.
    return left.y + t * (left.slope + t * (c2 + (x - right.x) * c3));
}

Node NodeAt(std::span<const GainPoint> points, std::size_t index, bool flat)
{
    Node node{points[index].position, points[index].gainDb, 0};
    // An inner point takes the slope between its neighbours: gains of 0 and 8 dB at bins 10 and 14
    // give 2 dB per bin. It stays level if they share a position, which would divide by 0.
    if (!flat && index > 0 && index + 1 < points.size()) {
        const GainPoint &before = points[index - 1], &after = points[index + 1];
        if (after.position > before.position)
            node.slope = (double{after.gainDb} - before.gainDb) / (double{after.position} - before.position);
    }
    return node;
}

} // namespace

void InterpolateGainCurve(std::span<GainPoint> points, std::span<float> curveDb, bool flat)
{
    if (points.empty()) {
        Zero(curveDb);
        return;
    }

    // NaN cannot be sorted, and an infinite position would make the whole segment before it NaN.
    constexpr float kFarAway = 1e15f;
    for (GainPoint& point : points)
        point.position = std::isnan(point.position) ? kFarAway : std::clamp(point.position, -kFarAway, kFarAway);
    std::ranges::sort(points, {}, &GainPoint::position);

    const Node end{std::max<double>(points.back().position, static_cast<double>(curveDb.size()) - 1) + 1, 0, 0};
    Node left{};
    // Lies below bin 0, so the first bin always replaces the empty `left` before it is used.
    Node right{std::min<double>(points.front().position, 0) - 1, 0, 0};
    std::size_t next = 0;
    for (std::size_t bin = 0; bin < curveDb.size(); ++bin) {
        const auto x = static_cast<double>(bin);
        // Several points may fall between two bins. The loop ends at `end` at the latest, which
        // lies past the last bin.
        while (x > right.x) {
            left = right;
            right = next < points.size() ? NodeAt(points, next++, flat) : end;
        }
        curveDb[bin] = static_cast<float>(Hermite(left, right, x));
    }
}

} // namespace SignalPrimitives
