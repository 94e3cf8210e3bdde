#include "tools/head.h"

#include <mysofa.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>

namespace OrvaneTools {
namespace {

struct Measurement {
    long azimuthDeg;
    Spectrum leftEar;
};

/// Rings of measurements, by elevation in degrees.
using Sphere = std::map<long, std::vector<Measurement>>;

/// Evaluating a response on our own bins is also what changes its sample rate, with no interpolation error.
Spectrum Evaluate(std::span<const float> taps, double rateHz)
{
    Spectrum spectrum(kDesignBins);
    for (std::size_t bin = 0; bin < kDesignBins; ++bin) {
        const Complex step = Delay(std::min(BinHz(bin, kDesignBins), rateHz / 2), 1 / rateHz);
        spectrum[bin] = std::accumulate(taps.rbegin(), taps.rend(), Complex(),
                                        [&](Complex sum, double tap) { return sum * step + tap; });
    }
    return spectrum;
}

Sphere ReadSphere(const char* sofaPath)
{
    int error = MYSOFA_OK;
    const std::unique_ptr<MYSOFA_HRTF, decltype(&mysofa_free)> file(mysofa_load(sofaPath, &error), mysofa_free);
    if (!file || error != MYSOFA_OK || mysofa_check(file.get()) != MYSOFA_OK)
        return {};
    mysofa_tospherical(file.get());

    Sphere sphere;
    for (std::size_t i = 0; i < file->M; ++i) {
        const std::span position(file->SourcePosition.values + i * file->C, file->C);
        const std::span leftEar(file->DataIR.values + i * file->R * file->N, file->N);
        sphere[std::lround(position[1])].push_back(
            {std::lround(position[0]), Evaluate(leftEar, file->DataSamplingRate.values[0])});
    }
    return sphere;
}

/// Takes out what all directions share: the measuring speaker, the microphone and the ear canal, which the listener's
/// own would otherwise double.
Spectrum DesignDiffuseFieldEqualiser(const Sphere& sphere)
{
    Curve power(kDesignBins);
    double area = 0;
    for (const auto& [elevationDeg, ring] : sphere) {
        const double ringArea = std::cos(static_cast<double>(elevationDeg) * std::numbers::pi / 180);
        area += ringArea;
        for (const Measurement& measurement : ring) {
            for (std::size_t bin = 0; bin < kDesignBins; ++bin)
                power[bin] += std::norm(measurement.leftEar[bin]) * ringArea / static_cast<double>(ring.size());
        }
    }

    // Outside these limits the speaker gave too little to be worth raising.
    Curve gains = Smooth(power, 1.0 / 6, BinHz(2, kDesignBins), 19000);
    for (double& gain : gains)
        gain = std::sqrt(area / gain);
    return MinimumPhase(gains);
}

/// The measurements hold no usable bass. A head is too small to shade such waves: it only delays them, so the response
/// is continued downward as a pure delay (Xie, "On the low frequency characteristics of head-related transfer
/// function", 2009).
void ExtendBass(Spectrum& response)
{
    constexpr double kModelledBelowHz = 150;
    constexpr double kMeasuredAboveHz = 450;
    constexpr std::size_t kJoinBin = 13; // 305 Hz
    constexpr double kTypicalDelaySec = 0.001;
    constexpr double kLeadInSec = 32 / kSampleRate; // The join spreads a little ahead of the onset.

    // Measured from a typical arrival, the phase at the join is well within one turn.
    const double joinHz = BinHz(kJoinBin, kDesignBins);
    const double lead = std::arg(response[kJoinBin] / Delay(joinHz, kTypicalDelaySec));
    const double delaySec = kTypicalDelaySec - lead / (2 * std::numbers::pi * joinHz);

    for (std::size_t bin = 0; bin < kDesignBins; ++bin) {
        const double hz = BinHz(bin, kDesignBins);
        const double measured = Ramp(hz, kModelledBelowHz, kMeasuredAboveHz);
        response[bin] = measured * response[bin] + (1 - measured) * Delay(hz, delaySec);
        response[bin] *= Delay(hz, kLeadInSec);
    }
}

} // namespace

std::optional<Ring> LoadHead(const char* sofaPath)
{
    const Sphere sphere = ReadSphere(sofaPath);
    const auto horizon = sphere.find(0);
    if (horizon == sphere.end())
        return std::nullopt;
    const Spectrum equaliser = DesignDiffuseFieldEqualiser(sphere);

    Ring head;
    for (std::size_t point = 0; point < kRingPoints; ++point) {
        const auto azimuthDeg = static_cast<long>(point * kDegreesPerPoint);
        const auto measurement = std::ranges::find(horizon->second, azimuthDeg, &Measurement::azimuthDeg);
        if (measurement == horizon->second.end())
            return std::nullopt;

        // The measurements end at 22.05 kHz; a gentle edge does not ring.
        for (std::size_t bin = 0; bin < kDesignBins; ++bin)
            head[point].push_back(measurement->leftEar[bin] * equaliser[bin] *
                                  Ramp(BinHz(bin, kDesignBins), 22000, 19000));
        ExtendBass(head[point]);
    }
    return head;
}

} // namespace OrvaneTools
