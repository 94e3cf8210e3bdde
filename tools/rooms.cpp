#include "tools/rooms.h"

#include "tools/spectrum.h"

#include <algorithm>
#include <bit>
#include <numbers>
#include <numeric>
#include <random>

namespace OrvaneTools {
namespace {

using std::numbers::pi;
using Position = std::array<double, 3>;
using Stereo = std::array<Signal, 2>;

constexpr double kSoundMetresPerSec = 343;
constexpr double kEnergyDb = -15;

struct Room {
    Position sizeMetres; ///< Length, width, height.
    double gapSec;       ///< From the direct sound to the earliest reflection that is kept.
    double decaySec;     ///< To fall by 60 dB, in the midrange.
    double bassRatio;    ///< Of the decay time in the bass to that.
    double dampingHz;    ///< Where walls and air have halved the decay time.
};

// clang-format off
constexpr std::array<Room, OrvaneClients::kEmbeddedRoomCount> kRooms{{
    {{ 2.6,  2.1,  2.3}, 0.003, 0.13, 1.00, 10000}, // booth
    {{ 6.1,  4.4,  2.7}, 0.005, 0.37, 1.10,  8000}, // living room
    {{17.0, 11.0,  6.5}, 0.012, 1.05, 1.10,  7000}, // recital hall
    {{11.5,  8.2,  4.6}, 0.008, 0.90, 1.05, 11000}, // live studio
    {{46.0, 27.0, 17.0}, 0.024, 1.80, 1.15,  7500}, // large hall
    {{34.0, 21.0, 13.0}, 0.018, 1.60, 1.25,  5500}, // warm hall
}};
// clang-format on

/// The standard fixes this engine's sequence, but not what its distributions make of it.
class CRandom {
public:
    explicit CRandom(std::uint64_t seed) : m_engine(seed) {}

    double Sign() { return m_engine() % 2 == 0 ? 1 : -1; }

    /// Of unit power, by Box and Muller.
    double Gaussian()
    {
        const double radius = std::sqrt(-2 * std::log(Uniform()));
        return radius * std::cos(2 * pi * Uniform());
    }

private:
    double Uniform() { return static_cast<double>((m_engine() >> 11) + 1) * 0x1p-53; }

    std::mt19937_64 m_engine;
};

double Dot(const Signal& a, const Signal& b)
{
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

void AddScaled(Signal& sum, const Signal& signal, double gain)
{
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] += gain * signal[i];
}

double Seconds(std::size_t tap)
{
    return static_cast<double>(tap) / kSampleRate;
}

double Volume(const Room& room)
{
    return room.sizeMetres[0] * room.sizeMetres[1] * room.sizeMetres[2];
}

/// The share of the power that no longer arrives as single reflections. They fuse after about √V milliseconds.
double DiffuseShare(const Room& room, double timeSec)
{
    return Ramp(timeSec, room.gapSec, room.gapSec + 0.008 + std::sqrt(Volume(room)) / 1000);
}

/// The path from one mirror image of the source to a side's microphone (Allen and Berkley, 1979). The microphones stand
/// well apart and nothing is on an axis of the room, so that no two reflections coincide.
double PathMetres(const Room& room, std::size_t side, const std::array<int, 3>& image)
{
    constexpr Position kSource{0.21, 0.47, 0.36};
    constexpr std::array<Position, 2> kMicrophones{{{0.62, 0.36, 0.29}, {0.60, 0.61, 0.33}}};

    Position offset{};
    for (std::size_t axis = 0; axis < offset.size(); ++axis) {
        const double withinImage = image[axis] % 2 == 0 ? kSource[axis] : 1 - kSource[axis];
        offset[axis] = (image[axis] + withinImage - kMicrophones[side][axis]) * room.sizeMetres[axis];
    }
    return std::hypot(offset[0], offset[1], offset[2]);
}

/// A real wall scatters: a spike with a short wake, which combs the direct sound less than a spike alone.
void AddReflection(Signal& field, double timeSec, double amplitude, CRandom& random)
{
    constexpr std::size_t kWakeTaps = 96;
    constexpr double kWakeGain = 0.12; // Leaves half of the energy to the spike.

    const auto first = static_cast<std::size_t>(timeSec * kSampleRate);
    field[first] += amplitude * std::sqrt(0.5) * random.Sign();
    for (std::size_t i = 1; i < kWakeTaps; ++i)
        field[first + i] += amplitude * kWakeGain * Ramp(static_cast<double>(i), kWakeTaps, 0) * random.Gaussian();
}

/// What one side would hear if nothing absorbed sound: unit power on average, sparse at first and then dense.
Signal MakeLosslessField(const Room& room, std::size_t side, std::size_t taps, CRandom& random)
{
    Signal field(taps);
    for (std::size_t i = 0; i < taps; ++i)
        field[i] = std::sqrt(DiffuseShare(room, Seconds(i))) * random.Gaussian();

    // Images grow in number as fast as each one's power falls; this scale makes their sum the tail's power.
    const double scale = std::sqrt(Volume(room) * kSampleRate / (4 * pi * kSoundMetresPerSec));
    const double directMetres = PathMetres(room, side, {0, 0, 0});
    constexpr int kOrder = 8;
    for (int x = -kOrder; x <= kOrder; ++x) {
        for (int y = -kOrder; y <= kOrder; ++y) {
            for (int z = -kOrder; z <= kOrder; ++z) {
                const double metres = PathMetres(room, side, {x, y, z});
                const double timeSec = (metres - directMetres) / kSoundMetresPerSec;
                const double specular = 1 - DiffuseShare(room, timeSec);
                if (timeSec >= room.gapSec && specular > 0)
                    AddReflection(field, timeSec, std::sqrt(specular) * scale / metres, random);
            }
        }
    }
    return field;
}

double DecaySec(const Room& room, double hz)
{
    const double bass = 1 + (room.bassRatio - 1) * Ramp(hz, 600, 100);
    return room.decaySec * bass / (1 + std::pow(hz / room.dampingHz, 1.5));
}

/// One octave of a field as it dies away, at the energy that it has on average over all random draws. Left to chance,
/// a short room's low octaves would boom or vanish, and differently on each side.
struct Octave {
    const Room& room;
    double centreHz;

    /// Neighbouring octaves add up to one. Below the lowest there is nothing: reverberant rumble only muddies.
    double Gain(double hz) const { return hz > 0 ? Ramp(std::abs(std::log2(hz / centreHz)), 1, 0) : 0; }

    double Envelope(double timeSec, double lengthSec) const
    {
        return Ramp(timeSec, 0.8 * room.gapSec, room.gapSec) * Ramp(timeSec, lengthSec, 0.85 * lengthSec) *
               std::pow(10, -3 * (timeSec - room.gapSec) / DecaySec(room, centreHz));
    }

    Signal Extract(Spectrum field, std::size_t taps) const
    {
        for (std::size_t bin = 0; bin < field.size(); ++bin)
            field[bin] *= Gain(BinHz(bin, field.size()));
        Signal band = ToSignal(field);
        band.resize(taps);
        for (std::size_t i = 0; i < taps; ++i)
            band[i] *= Envelope(Seconds(i), Seconds(taps));
        return band;
    }

    /// In proportion to bandwidth and decay time.
    double Energy() const { return centreHz * DecaySec(room, centreHz); }
};

/// Sets the level and rounds as coarsely as goes unheard: few distinct values inflate faster, and a room is inflated
/// within an audio call. The step leaves its noise some 55 dB under the start of the tail, itself 15 dB down.
std::vector<float> Finish(const Room& room, const Signal& response)
{
    const double energy = std::pow(10, kEnergyDb / 10);
    const double gain = std::sqrt(energy / Dot(response, response));
    const double initialLevel = std::sqrt(energy * std::log(1e6) / (room.decaySec * kSampleRate));
    const double step = std::exp2(std::round(std::log2(initialLevel / 160)));

    std::vector<float> taps;
    for (const double tap : response)
        taps.push_back(Quantise(gain * tap, step));
    return taps;
}

} // namespace

std::array<std::vector<float>, 2> SynthesiseRoom(std::size_t id)
{
    constexpr double kLowestOctaveHz = 100;
    constexpr int kOctaves = 8;

    const Room& room = kRooms[id];
    const std::size_t taps = OrvaneClients::kEmbeddedRoomTaps[id];
    CRandom random(id);
    std::array<Spectrum, 2> fields;
    for (std::size_t side = 0; side < fields.size(); ++side)
        fields[side] = ToSpectrum(MakeLosslessField(room, side, taps, random), std::bit_ceil(taps + taps / 4));

    Stereo response{Signal(taps), Signal(taps)};
    for (int index = 0; index < kOctaves; ++index) {
        const Octave octave{room, std::ldexp(kLowestOctaveHz, index)};
        Stereo band{octave.Extract(fields[0], taps), octave.Extract(fields[1], taps)};

        // Take out what the sides share by chance.
        AddScaled(band[1], band[0], -Dot(band[0], band[1]) / Dot(band[0], band[0]));
        for (std::size_t side = 0; side < band.size(); ++side)
            AddScaled(response[side], band[side], std::sqrt(octave.Energy() / Dot(band[side], band[side])));
    }
    return {Finish(room, response[0]), Finish(room, response[1])};
}

} // namespace OrvaneTools
