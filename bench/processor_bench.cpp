// Times every kind of processor in a real engine, on noise at 48 kHz in blocks of 512 frames (10667 us). "Time" is the
// mean cost of a block by the unit's own stopwatch, without the transforms around it; "p95_us" shows uneven work.
#include "clients/data/embedded_data.h"
#include "engine/filters/spherical_base.h"
#include "engine/processors/analysers/channel_detector.h"
#include "engine/processors/analysers/sonic_mapper.h"
#include "engine/processors/analysers/sonic_mapper2.h"
#include "engine/processors/analysers/vu_meter.h"
#include "engine/processors/dynamics/compressor.h"
#include "engine/processors/dynamics/mb_compressor.h"
#include "engine/processors/dynamics/vbb_compressor.h"
#include "engine/processors/filters/biquad.h"
#include "engine/processors/filters/equalizer.h"
#include "engine/processors/routing/delay.h"
#include "engine/processors/routing/gain_matrix.h"
#include "engine/processors/spatial/dynamic_3d_fir.h"
#include "foundation/signal/cpu_dispatch.h"
#include "platform/clock.h"
#include "tests/engine/test_engine.h"

#include <benchmark/benchmark.h>

#include <numbers>

namespace {

using namespace OrvaneXPE2;
using namespace Testing;
using Kind = EProcessorKind;

constexpr std::size_t kBlock = 512;
// The input repeats after these blocks: 64 * 512 = 32768 frames, about 0.68 s.
constexpr std::size_t kNoiseBlocks = 64;
// 200 * 512 = 102400 frames, about 2.13 s. That is longer than the 2 s delay and the 96000 taps,
// so delayed sound has reached the output before Measure checks it for silence. A longer delay
// needs more blocks here.
constexpr std::size_t kWarmUpBlocks = 200;
constexpr std::size_t kTimedBlocks = 4000;
// One bit for each channel: 0x63F has six low bits and two high ones, which makes the eight inputs
// that kDownmix allows for.
constexpr ChannelMask kMono = 0x1, kStereo = 0x3, kThreeFront = 0x7, kSevenOne = 0x63F;

// The generic parameter pack lets one lambda serve callbacks of different signatures, as long as
// the first parameter is a pointer. It captures nothing, so it can turn into a plain function
// pointer.
constexpr auto kIgnore = [](void* /*context*/, auto... /*results*/) {};
constexpr SBP::BiQuad::StaticSettings kFiveSections{.eBiQuadType = SBP::BiQuad::EBiQuadType::Parameters, .nBiQuads = 5};
constexpr SBP::ChannelDetector::StaticSettings kDetector{.defaultZeroDetectionTime = SBPPeriod::Seconds(1)};
// The default equals the maximum, so the unit delays by the full 2 s without any user settings.
constexpr SBP::Delay::StaticSettings kLongDelay{.maxDelay = SBPPeriod::Seconds(2),
                                                .defaultDelay = SBPPeriod::Seconds(2)};
constexpr SBP::Equalizer::StaticSettings kTenBands{.nMaxBands = 10};
constexpr SBP::GainMatrix::StaticSettings kDownmix{.nMaxInputs = 8, .nMaxOutputs = 2};
constexpr SBP::SonicMapper::StaticSettings kMapper{.notifCallback = kIgnore, .nMaxMappers = 1, .nMaxBars = 24};
constexpr SBP::SonicMapper2::StaticSettings kMapper2{.notifCallback = kIgnore, .nMaxBars = 24, .nMaxCursors = 1};
constexpr SBP::VUMeter::StaticSettings kMeter{
    .levelCallback = kIgnore, .fMinLeveldB = -96, .defaultUpdatePeriod = SBPPeriod::Seconds(0.05f)};

// Settings for the kinds whose defaults would leave them idle.

Result UsePeaks(CSectionUnit& unit)
{
    // Every section gets this same peak, and the vector is sized from kFiveSections so that it
    // fits the sections that the unit was made with.
    const SignalPrimitives::BiQuadParameters peak{SignalPrimitives::BiQuadType::Peaking, 1000, 1, 3};
    return unit.WriteUserSettings(SBP::BiQuad::UserSettings{.aParameters = std::vector(kFiveSections.nBiQuads, peak)});
}

Result UseAllBands(CSectionUnit& unit)
{
    SBP::Equalizer::UserSettings settings{.uMinFreq = 31};
    settings.afDBGain.fill(3);
    return unit.WriteUserSettings(settings);
}

Result UseFullMatrix(CSectionUnit& unit)
{
    // 8 inputs times 2 outputs make the 16 gains. None is zero, so every input goes to every
    // output. The sizes must stay within those of kDownmix.
    return unit.WriteUserSettings(SBP::GainMatrix::UserSettingsBase{8, 2, std::vector(16, 0.25f)});
}

// A template because the two compressors have settings of different types, which both hold a
// `compressor` and a `noiseGate`.
template <class Settings>
Result UseGateAndRatio(CSectionUnit& unit)
{
    Settings settings;
    settings.compressor.fRatio = 0.5f;
    settings.noiseGate.fThresholddB = -60;
    return unit.WriteUserSettings(settings);
}

Result UseFiveBands(CSectionUnit& unit)
{
    // Four bounds separate five bands, so the two have to change together.
    SBP::MBCompressor::UserSettings settings{.nBands = 5, .afFreqBounds = {150, 600, 2400, 9600}};
    for (auto& band : settings.aCompressor)
        band.fRatio = 0.5f;
    return unit.WriteUserSettings(settings);
}

/// Each call turns the sources a little further.
Result TurnSources(CSectionUnit& unit)
{
    // The unit itself keeps the angle between calls: it is read back, moved on by 0.1 and written
    // again, so nothing has to be stored here.
    auto settings = *unit.ReadUserSettings<SBP::Dynamic3DFIR::UserSettings>();
    float azimuth = settings.aStreamCoordinates[0].fAzimuth + 0.1f;
    for (SphericalCoord& source : settings.aStreamCoordinates) {
        // Wraps each angle to between -pi and pi: 3.2 becomes 3.2 - 6.283 = -3.083. The running
        // `azimuth` is not wrapped within the loop, but the next call starts from the wrapped
        // value of the first source, so it cannot grow without end.
        source.fAzimuth = std::remainder(azimuth, 2 * std::numbers::pi_v<float>);
        azimuth += 0.8f;
    }
    return unit.WriteUserSettings(settings);
}

// One row of the table: which processor to run, on which channels, and how to set it up. A row
// that names only a kind runs in stereo on default settings.
struct Case {
    const char* name;
    Kind kind;
    ChannelMask inputs = kStereo;
    ChannelMask outputs = kStereo;
    // The type is lost here, so a row must point to the StaticSettings of its own kind; the
    // compiler cannot check it.
    const void* statics = nullptr;
    Result (*configure)(CSectionUnit&) = nullptr;
    // Calls `configure` again before each timed block, besides the one call before the warm-up. It
    // needs a `configure` that is not null.
    bool configuresEveryBlock = false;
};

// clang-format off
constexpr Case kCases[] = {
    {"AmbientNR",                 Kind::AmbientNR, kMono, kMono},
    {"BeamForming",               Kind::BeamForming, kStereo, kMono},
    {"BiQuad/5 sections",         Kind::BiQuad, kStereo, kStereo, &kFiveSections, UsePeaks},
    {"ChannelDetector",           Kind::ChannelDetector, kSevenOne, kSevenOne, &kDetector},
    {"Clarity",                   Kind::Clarity},
    {"ClickSuppressor",           Kind::ClickSuppressor},
    {"Compressor/limiter",        Kind::Compressor},
    {"Compressor/all",            Kind::Compressor, kStereo, kStereo, nullptr,
                                  UseGateAndRatio<SBP::Compressor::UserSettings>},
    {"Delay/2 s",                 Kind::Delay, kStereo, kStereo, &kLongDelay},
    {"Dispatch",                  Kind::Dispatch, kMono, kStereo},
    {"Dynamic3DFIR/still",        Kind::Dynamic3DFIR, kSevenOne, kStereo, nullptr, TurnSources},
    {"Dynamic3DFIR/moving",       Kind::Dynamic3DFIR, kSevenOne, kStereo, nullptr, TurnSources, true},
    {"Equalizer/10 bands",        Kind::Equalizer, kStereo, kStereo, &kTenBands, UseAllBands},
    {"ForwardPadded",             Kind::ForwardPadded},
    {"InversePadded",             Kind::InversePadded},
    {"ForwardOverlapSave",        Kind::ForwardOverlapSave},
    {"InverseOverlapSave",        Kind::InverseOverlapSave},
    {"ForwardWindowed",           Kind::ForwardWindowed},
    {"InverseWindowed",           Kind::InverseWindowed},
    {"ComplexForwardPadded",      Kind::ComplexForwardPadded},
    {"ComplexInversePadded",      Kind::ComplexInversePadded},
    {"ComplexForwardOverlapSave", Kind::ComplexForwardOverlapSave},
    {"ComplexInverseOverlapSave", Kind::ComplexInverseOverlapSave},
    {"ComplexForwardWindowed",    Kind::ComplexForwardWindowed},
    {"ComplexInverseWindowed",    Kind::ComplexInverseWindowed},
    {"FIR/2 s",                   Kind::FIR, kMono, kMono},
    {"GainMatrix",                Kind::GainMatrix, kSevenOne, kStereo, &kDownmix, UseFullMatrix},
    {"MBCompressor/5 bands",      Kind::MBCompressor, kStereo, kStereo, nullptr, UseFiveBands},
    {"Mix",                       Kind::Mix, kSevenOne, kMono},
    {"ParametricEQ",              Kind::ParametricEQ},
    {"PassThrough",               Kind::PassThrough},
    {"SonicMapper",               Kind::SonicMapper, kSevenOne, kSevenOne, &kMapper},
    {"SonicMapper2",              Kind::SonicMapper2, kSevenOne, kSevenOne, &kMapper2},
    {"UpMix3From2",               Kind::UpMix3From2, kStereo, kThreeFront},
    {"UpMix8FromAny",             Kind::UpMix8FromAny, kStereo, kSevenOne},
    {"VBBCompressor",             Kind::VBBCompressor, kStereo, kStereo, nullptr,
                                  UseGateAndRatio<SBP::VBBCompressor::UserSettings>},
    {"VirtualBassBoost",          Kind::VirtualBassBoost},
    {"VUMeter",                   Kind::VUMeter, kStereo, kStereo, &kMeter}};
// clang-format on

/// What the filtering kinds run: 2 s of taps, and the headphone base.
struct FilterData {
    Result Load()
    {
        Common::AlignedVector<std::byte> bytes;
        RETURN_IF_FAILED(OrvaneClients::UnpackEmbeddedDataSet(*OrvaneClients::GetEmbeddedBase(0), bytes));
        return base.FromBinBuffer(bytes);
    }

    Signal taps = Noise(96000, 1, 0.005f);
    // Points into `taps`, so `taps` must be declared first and not be resized later. A copy of the
    // whole struct would still point to the taps of the original.
    FirDataHeader header{taps.size(), taps.data()};
    CIRSphericalBase base;
};

/// The unit, between whatever transforms its signals need.
CDeclaratorBuilder BuildGraph(const Case& row, const ProcessorProperties& properties, const FilterData& data)
{
    // The graph is given the addresses of members of `data`, which therefore has to outlive the
    // engine built from it.
    CDeclaratorBuilder graph(u"graph");
    // Relies on kSig_Wave coming before the spectral signal types in its enumeration. A unit that
    // takes waves gets no transform in front, and one that gives waves gets none behind.
    if (properties.input > kSig_Wave)
        AddUnit(graph, u"forward",
                properties.input == kSig_FreqReal ? Kind::ForwardOverlapSave : Kind::ComplexForwardOverlapSave);

    graph.Stage(u"unit").Section(u"unit", row.kind);
    graph.Unit(u"unit", row.inputs, row.inputs == row.outputs ? COPY_INPUT : row.outputs, row.statics);
    if (properties.filterData == EFilterData::Partitions)
        graph.Filter(u"filter", ANY_INPUT, COPY_INPUT).DataSet(u"taps", 0, 48000, &data.header);
    else if (properties.filterData != EFilterData::None)
        graph.Filter(u"filter", ANY_INPUT, COPY_INPUT).DataSet(u"base", 0, 48000, &data.base);

    if (properties.output > kSig_Wave)
        AddUnit(graph, u"inverse",
                properties.output == kSig_FreqReal ? Kind::InverseOverlapSave : Kind::ComplexInverseOverlapSave);
    return graph;
}

Result Measure(benchmark::State& state, const Case& row, const FilterData& data)
{
    const ASignalBlockProcessor* processor = nullptr;
    RETURN_IF_FAILED(ASignalBlockProcessor::GetSBP(static_cast<std::uint64_t>(row.kind), processor));
    // The graph depends on the processor's properties, so these are looked up before there is an
    // engine. User settings can only follow once the engine has made the unit.
    const CTestEngine engine(BuildGraph(row, processor->Properties(), data), {row.inputs, row.outputs});
    RETURN_IF_FAILED(engine.Status());
    engine->TimeUnits(true);
    CSectionUnit& unit = engine.Unit();
    if (row.configure)
        RETURN_IF_FAILED(row.configure(unit));

    const std::size_t blockLength = kBlock * CountBits(row.inputs);
    const Signal input = Noise(kNoiseBlocks * blockLength, 1);
    Signal output(kBlock * CountBits(row.outputs));
    const auto runBlock = [&](std::size_t block) {
        // The remainder is taken before the multiplication: block 65 reads from 1 * blockLength,
        // the second block of the noise.
        engine->Process(&input[block % kNoiseBlocks * blockLength], kBlock, output.data());
    };
    for (std::size_t block = 0; block < kWarmUpBlocks; ++block)
        runBlock(block);
    // Refuses to time a unit that never ran or gives silence, as its figures would mean nothing.
    // `output` holds the last warm-up block only. Analysers may be silent, since their results do
    // not have to come out as sound.
    if (unit.Stopwatch().GetStatistics().count == 0 || (Peak(output) == 0 && !processor->Properties().isAnalyser))
        return Result::InvalidOperation;

    const auto ticksPerSec = static_cast<double>(Platform::PerformanceFrequency().value_or(1));
    std::vector<double> costsSec;
    while (state.KeepRunning()) {
        if (row.configuresEveryBlock)
            RETURN_IF_FAILED(row.configure(unit));
        // The number of costs so far doubles as the block number, so the timed part begins again
        // at the first block of noise.
        runBlock(costsSec.size());
        costsSec.push_back(static_cast<double>(unit.Stopwatch().GetStatistics().last) / ticksPerSec);
        // Reports the unit's own time in place of the time around the loop body, which would
        // include the transforms and the configuring call.
        state.SetIterationTime(costsSec.back());
    }

    std::ranges::sort(costsSec);
    state.counters["channels"] = static_cast<double>(CountBits(row.inputs));
    // With 4000 sorted costs the index is 4000 * 95 / 100 = 3800, so 199 blocks cost as much or
    // more. The factor turns seconds into microseconds.
    state.counters["p95_us"] = costsSec[costsSec.size() * 95 / 100] * 1e6;
    return Result::Ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own options out of the arguments, so that the check below sees only what
    // is left.
    benchmark::Initialize(&argc, argv);
    SignalPrimitives::Intel::Initialize();
    FilterData data;
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || Failed(data.Load()))
        return 1;

    bool failed = false;
    for (const Case& row : kCases) {
        // The library keeps a copy of this lambda and calls it later, from RunSpecifiedBenchmarks.
        // The references stay valid because kCases is static and `data` and `failed` live until
        // the end of `main`.
        const auto run = [&](benchmark::State& state) {
            if (Failed(Measure(state, row, data))) {
                state.SkipWithError("the unit does not run, or is silent");
                failed = true;
            }
        };
        // Manual time makes the library use the values from SetIterationTime. The fixed count
        // gives each row the same number of blocks, and so the same basis for its percentile.
        benchmark::RegisterBenchmark(row.name, run)
            ->UseManualTime()
            ->Iterations(kTimedBlocks)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    return failed ? 1 : 0;
}
