// Bi-quad sections as plainly as they can be written, for the tests of the kinds that are built from them.
#pragma once

#include "foundation/signal/biquad.h"
#include "tests/support/log_capture.h"
#include "tests/support/signals.h"

namespace Testing {

using Samples = std::vector<double>;

inline Samples Widened(const Signal& signal)
{
    return {signal.begin(), signal.end()};
}

inline Signal Narrowed(const Samples& samples)
{
    return {samples.begin(), samples.end()};
}

/// `taps` has the members b0 to a2.
template <class Taps>
Samples Filtered(Samples samples, const Taps& taps)
{
    double first = 0, second = 0;
    for (double& sample : samples) {
        const double in = sample;
        sample = (taps.b0 * in + first) / taps.a0;
        first = taps.b1 * in - taps.a1 * sample + second;
        second = taps.b2 * in - taps.a2 * sample;
    }
    return samples;
}

inline SignalPrimitives::BiQuadTaps Designed(const SignalPrimitives::BiQuadParameters& parameters, double rate = 48000)
{
    SignalPrimitives::BiQuadTaps taps;
    EXPECT_OK(parameters.GenTaps(rate, taps));
    return taps;
}

} // namespace Testing
