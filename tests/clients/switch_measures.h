// Settings switched in a running stream, beside the same stream unswitched, and what a listener hears of them: a click
// is treble that a programme without any gains, a thump is bass that a programme without any gains. The catalogue's
// tests and scripts/bench both measure with it, over cases that it derives from the catalogue.
#pragma once

#include "tests/clients/test_stream.h"

#include <map>
#include <string>

namespace Testing {

/// A chain as a stream opens it, at 48 kHz.
struct Chain {
    const char* name;
    StreamSpec spec;
};

/// Playback for headphones, for speakers and of 7.1 on headphones, voice chat, system sounds, professional audio, the
/// microphone and the endpoint's mix.
std::span<const Chain> Chains();

struct SwitchCase {
    std::string name; ///< the setting and its two values
    const Chain* chain = nullptr;
    std::uint32_t rate = 48000;
    Settings context; ///< what the stream opens with besides: the effect that the setting shapes, on
    Settings away;    ///< what it opens with, and is switched back to
    Settings there;
    double warmUpSec = 1; ///< before the first switch
};

enum class Probe {
    Click, ///< noise below 1 kHz in, the output above 8 kHz
    Thump, ///< noise from 2 to 6 kHz in, the output below 150 Hz
};

/// A switch passes within this of the unswitched streams, or under the floor of its probe.
inline constexpr double kMarginDb = 20;
double FloorDb(Probe probe);

struct Verdict {
    /// The output's largest sample in the probe's band within 0.9 s of the switch there or of the one back, whichever
    /// is louder, in dB of the output's level.
    double switchedDb;
    /// The same of the streams opened with either value and left alone; NaN when the floor made it needless.
    double unswitchedDb;
    bool passes;
};

/// Measures switches, and keeps what it measured of streams that many cases share.
class CSwitchMeasurer {
public:
    /// `always` measures the unswitched streams even where the switch is under the floor.
    Verdict Judge(const SwitchCase& change, Probe probe, bool always = false);

    /// The largest difference, in any 50 ms from the switch on, between the switched stream and the one opened with
    /// the same settings and left alone, in dB of the latter's level in those 50 ms.
    double UnheardDb(const SwitchCase& change);

private:
    std::map<std::string, double> m_unswitchedAway;
};

/// The control settings that each chain reads, in the order of `Chains()`: what its load reads, and what it handles
/// when it is changed, as the log tells, unless that is another chain's.
std::vector<SettingSet> ReadSettings(CLogCapture& log);

struct CatalogueCases {
    std::vector<SwitchCase> cases;
    /// Control settings of the chains' kinds that have no case, each with the reason why, or none if nobody knows.
    std::vector<std::pair<SettingId, const char*>> unswitched;
};

/// Each control setting of each chain that reads it, switched between its default and other values in its bounds with
/// the effect that it shapes on: both ways of a toggle, every other choice of an enumeration, and a far and a near
/// value of a number. All at 48 kHz; a fifth of them at 44.1 kHz, and another fifth at 96 kHz.
CatalogueCases CatalogueSwitches(const std::vector<SettingSet>& read);

/// Every pair of rooms, on headphones with surround and reverberation on.
std::vector<SwitchCase> RoomPairs();

/// Switches that change no sample: each chain's meter, the sound radar, a flat equaliser switched on, and a setting of
/// each effect while that is off.
std::vector<SwitchCase> UnheardSwitches(const std::vector<SettingSet>& read);

/// The cases `share` of `shares` takes, the rest of the division by `shares` of their index being `share`.
std::vector<SwitchCase> ShareOf(std::vector<SwitchCase> cases, std::size_t share, std::size_t shares);

/// The share of a test program, as CTest hands them out: "SHARE/SHARES" in ORVANE_SWITCH_SHARE, or all for none.
std::vector<SwitchCase> ShareOfProgram(std::vector<SwitchCase> cases);

// The measures themselves, held to closed forms by their tests.

/// Uncorrelated noise on each channel at about -20 dB, with nothing outside the band, which repeats without a seam.
const Channels& BandNoise(std::uint32_t rate, Probe probe);

/// A Butterworth filter of double precision from the bilinear transform, run from rest: a high-pass of order 10 at
/// 8 kHz for a click, a low-pass of order 8 at 150 Hz for a thump.
class CBandFilter {
public:
    CBandFilter(std::uint32_t rate, Probe probe);

    void Filter(std::vector<double>& signal) const;
    /// The closed form: the analogue filter's at the frequency that the transform maps there.
    double PowerGain(double hz) const;

private:
    struct Section {
        double b0, b1, b2, a1, a2;
    };

    std::uint32_t m_rate;
    bool m_isHighPass;
    double m_warpedEdge;
    std::vector<Section> m_sections;
};

/// The largest sample of the filtered channels within `frames` from `start`, in dB of `level`.
double BandPeakDb(const std::vector<std::vector<double>>& band, std::size_t start, std::size_t frames, double level);

double RmsOf(const Channels& output, std::size_t start, std::size_t frames);

} // namespace Testing
