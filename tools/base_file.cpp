#include "tools/base_file.h"

#include "tools/base_writer.h"

namespace OrvaneTools {
namespace {

/// Name, description, version and date, each in a field of fixed size so that all bases are equally long.
std::array<std::u16string, 4> Describe(std::u16string_view name)
{
    constexpr std::array<std::size_t, 4> kLengths{52, 76, 4, 2};
    const std::array<std::u16string_view, 4> texts{
        name, u"From KEMAR measurements by Bill Gardner and Keith Martin, MIT Media Lab", u"1.0", u""};

    std::array<std::u16string, 4> fields;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        fields[i] = texts[i].substr(0, kLengths[i] - 1);
        fields[i].resize(kLengths[i]);
    }
    return fields;
}

/// Switching virtual surround on should not change the loudness. Widened stereo plays from ±90°, the loudest
/// directions, and 7.1 from all round with its centre lowered, so the one is set as far above unity as the other falls
/// below.
double LoudnessGain(const Ring& ring)
{
    const auto pinkPower = [&](std::size_t azimuthDeg) {
        const Curve power = PairPower(ring, azimuthDeg / kDegreesPerPoint);
        double sum = 0;
        double weights = 0;
        for (std::size_t bin = 2; BinHz(bin, kDesignBins) < 20000; ++bin) {
            sum += power[bin] / static_cast<double>(bin);
            weights += 1 / static_cast<double>(bin);
        }
        return sum / weights;
    };
    constexpr double kAfterCentreExtraction = 0.8; // The upmix takes about 1 dB even from uncorrelated sides.
    const double stereo = kAfterCentreExtraction * pinkPower(90);
    const double surround = (pinkPower(30) + pinkPower(90) + pinkPower(150) + pinkPower(0) / 4) / 4;
    return std::pow(stereo * surround, -0.25);
}

std::vector<float> CutResponse(const Spectrum& response, double gain)
{
    constexpr double kFadeInTaps = 16;
    constexpr double kFadeOutTaps = 64;
    constexpr double kStep = 0x1p-16; // Its noise is over 80 dB down, and the file packs to under half.

    const Signal signal = ToSignal(response);
    std::vector<float> taps(kResponseTaps);
    for (std::size_t i = 0; i < kResponseTaps; ++i) {
        const double window = Ramp(static_cast<double>(i), 0, kFadeInTaps) *
                              Ramp(static_cast<double>(kResponseTaps - i), 0, kFadeOutTaps);
        taps[i] = Quantise(gain * window * signal[i], kStep);
    }
    return taps;
}

} // namespace

std::vector<std::byte> MakeBaseFile(const Ring& ring, std::u16string_view name)
{
    const double gain = LoudnessGain(ring);
    BaseElevation horizon;
    for (std::size_t point = 0; point < kRingPoints; ++point)
        horizon.points.push_back({CutResponse(ring[point], gain), CutResponse(ring[Mirror(point)], gain)});

    BaseContent content{.description = Describe(name), .elevations = {horizon}};
    content.root.sampleRate = OrvaneClients::kEmbeddedSampleRate;
    return WriteBase(content);
}

} // namespace OrvaneTools
