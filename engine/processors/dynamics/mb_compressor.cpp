/*
 * Splits each block into bands with a chain of crossovers, measures a level for each band, and
 * sums the bands of the block before under gains that fade from its own to the new ones. The tails
 * hold two blocks per band and channel, which swap roles in NextBlock instead of being copied. A
 * block therefore goes through TakeBlock first, then the gains are set, and SumBands comes last.
 * The processor itself holds no state: it is in UnitInstanceData, which also carries it over to a
 * successor with other channels.
 */
#include "engine/processors/dynamics/mb_compressor.h"

#include "engine/framework/processor_template.h"
#include "engine/processors/dynamics/compressor_window.h"
#include "engine/processors/dynamics/crossover.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2::SBP::MBCompressor {
namespace {

using namespace SignalPrimitives;

constexpr ProcessorProperties kProperties{
    .appliesGain = true, .input = kSig_Wave, .output = kSig_Wave, .canBypass = true, .fadesBypass = true};
constexpr std::size_t kMaxCrossovers = kMaxBands - 1;

/// The two blocks of every band that a channel's tail holds: the one just split, and the one before, which goes out.
enum class EBlock { Incoming, Outgoing };

/// Band blocks are kept without their pre-gain, which costs nothing as a part of the other gains.
struct BandGains {
    float pre = 1;
    // The smoothed gain times the post-gain and the gain of the context.
    float applied = 1;
};

// One for all channels. The smoothed gain leaves out the context's gain and the post-gain, so that
// changes of those do not pass through attack and release.
struct Band {
    CCompressorCurve curve;
    float smoothedGain = 1;
    BandGains incoming;
    BandGains outgoing;
};

struct UnitInstanceData {
    explicit UnitInstanceData(const SBPLayout& layout) : channels(layout.inputs.mask)
    {
        crossovers.reserve(kMaxCrossovers);
        // Crossover 0 has up to 6 others above it and crossover 6 has none, so each is built with
        // room for just the all-passes it can need.
        for (std::size_t index = 0; index < kMaxCrossovers; ++index)
            crossovers.emplace_back(kMaxCrossovers - 1 - index, layout.inputs.count);
    }

    // The count of outgoing bands is not taken over, as NextBlock sets it before it is read.
    // Channels that the previous instance lacked keep the delay lines they were built with.
    void Inherit(const UnitInstanceData& previous)
    {
        bands = previous.bands;
        bandCount = previous.bandCount;
        incomingBandCount = previous.incomingBandCount;
        incomingBank = previous.incomingBank;
        boundsHz = previous.boundsHz;
        taps = previous.taps;
        // Has to come before the delay lines are copied: those mean something only together with
        // the taps they ran under.
        LoadTaps();
        for (const std::size_t channel : CSetBits(channels & previous.channels)) {
            for (std::size_t index = 0; index + 1 < bandCount; ++index)
                crossovers[index].ContinueChannel(GetSBPChannelIndex(channel, channels), previous.crossovers[index],
                                                  GetSBPChannelIndex(channel, previous.channels));
        }
    }

    void Configure(const UserSettings& settings, const SBPAudioSpecs& specs)
    {
        // The crossovers that stay keep their memories; those that come in start from silence.
        const std::size_t stayed = std::min(std::exchange(bandCount, settings.nBands), settings.nBands);
        for (std::size_t index = stayed == 0 ? 0 : stayed - 1; index + 1 < bandCount; ++index)
            crossovers[index].Clear();
        for (std::size_t index = 0; index < bandCount; ++index) {
            // Here incomingBandCount still tells how many bands the last block was split into.
            // Those bands have a block yet to go out, so they keep their gains; a band beyond them
            // starts afresh.
            if (index >= incomingBandCount)
                bands[index] = {};
            bands[index].curve = CCompressorCurve(settings.aCompressor[index], specs);
        }
        for (std::size_t index = 0; index + 1 < bandCount; ++index) {
            // The bounds start at 0, which Validate refuses, so the first valid settings design
            // the taps of each crossover in use. Later ones design just those that moved.
            if (std::exchange(boundsHz[index], settings.afFreqBounds[index]) != settings.afFreqBounds[index])
                taps[index] = CrossoverTaps::Design(boundsHz[index], specs.uAudioFrequency);
        }
        // Even one moved bound concerns the crossovers below it, which run its all-pass, so the
        // taps are handed out anew to the whole chain.
        LoadTaps();
    }

    void LoadTaps()
    {
        // With 4 bands, crossover 0 gets the all-passes of 1 and 2, crossover 1 that of 2, and
        // crossover 2 none. Taps left over from a larger number of bands are cut off by first().
        for (std::size_t index = 0; index + 1 < bandCount; ++index)
            crossovers[index].SetTaps(taps[index], std::span(taps).first(bandCount - 1).subspan(index + 1));
    }

    void ClearCrossovers()
    {
        for (CCrossover& crossover : crossovers)
            crossover.Clear();
    }

    // Must run once a block, before anything is written to the incoming blocks: what came in last
    // becomes what goes out now.
    void NextBlock()
    {
        incomingBank ^= 1;
        outgoingBandCount = std::exchange(incomingBandCount, bandCount);
        // Bands that have just been dropped are included. Nobody writes their incoming gains any
        // more, so both gains are equal and their last block goes out without a fade.
        for (Band& band : bands)
            band.outgoing = band.incoming;
    }

    ChannelMask channels;
    std::array<Band, kMaxBands> bands;
    std::size_t bandCount = 1;

    // A block goes out with the bands that it was split into, whatever the settings have become.
    std::size_t incomingBandCount = 0;
    std::size_t outgoingBandCount = 0;
    std::size_t incomingBank = 0; ///< the half of the tails that holds the incoming blocks

    std::array<float, kMaxCrossovers> boundsHz{}; ///< what `taps` were designed for
    std::array<CrossoverTaps, kMaxCrossovers> taps;
    std::vector<CCrossover> crossovers;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, UnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        if (!layout.IsOneToOne(kWaveWidth))
            return ReportIncompatibleLayout("OrvaneXPE2::SBP::MBCompressor::CProcessor::ValidateSpecs",
                                            u"MBCompressor");
        return Result::Ok;
    }

    // Sized for the largest number of bands, so that a change of settings needs no other tail.
    // Blocks of 256 frames take 4096 samples a channel.
    std::size_t GetTailLength(const SBPLayout& layout) const override { return 2 * kMaxBands * layout.BlockFrames(); }
    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        // Split takes up to one block per channel, and SumBands up to one per band and a spare.
        // They do not need theirs at the same time, so the larger of the two is enough.
        return CScratch::Size(std::max(layout.inputs.count, kMaxBands + 1), layout.BlockFrames());
    }
    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        CCompressorWindow::Declare(layout, needs);
    }

    void Reset(const Context& context) const override
    {
        context.UnitData().Configure(context.Settings(), context.Specs());
    }

    void Process(const Context& context) const override
    {
        TakeBlock(context);
        UnitInstanceData& state = context.UnitData();
        for (std::size_t index = 0; index < state.bandCount; ++index) {
            const CompressorSettings& settings = context.Settings().aCompressor[index];
            Band& band = state.bands[index];
            // Set before the level is measured, since LevelDb reads it from here.
            band.incoming.pre = settings.fPreGain;
            // A flat curve needs no level and goes to 1 at once; the cross-fade in SumBands still
            // spreads the change over a block.
            band.smoothedGain =
                band.curve.IsFlat() ? 1 : band.curve.StepAt(LevelDb(context, index)).From(band.smoothedGain);
            band.incoming.applied = UsableGain(band.smoothedGain * context.Gain().to * settings.fPostGain);
        }
        SumBands(context);
    }

    /// The crossovers keep running, so that the phase does not jump and switching is a mere cross-fade.
    void ProcessBypassed(const Context& context) const override
    {
        TakeBlock(context);
        // The incoming gains are still those of the last block here. Smoothing will thus go on
        // from the gain applied last if processing resumes after one bypassed block, and from 1
        // after more. The gains of 1 left behind make SumBands fade to the plain signal.
        for (Band& band : std::span(context.UnitData().bands).first(context.UnitData().bandCount))
            band.smoothedGain = std::exchange(band.incoming, {}).applied;
        SumBands(context);
    }

    void Flush(const Context& context) const override { context.UnitData().ClearCrossovers(); }

    /// A crossover that comes in rings as it starts, and one that moves rings with the old split. A band's gain may
    /// lift what rings in it far above the rest, so it is let die away further than a plain filter's.
    std::size_t GetSettleFrames(const Context& context, std::size_t limit) const override
    {
        constexpr double kDecayDb = 120;
        const UnitInstanceData& state = context.UnitData();
        std::size_t frames = 0;
        for (std::size_t index = 0; index + 1 < state.bandCount; ++index)
            frames = std::max(frames, state.crossovers[index].RingFrames(kDecayDb, limit));
        return frames;
    }

    static std::span<float> BandBlock(const Context& context, std::size_t port, std::size_t band, EBlock block)
    {
        // Band 2 in bank 1, with blocks of 256 frames, starts at (2 * 2 + 1) * 256 = 1280.
        // Flipping the bank in NextBlock thus swaps the two blocks of each band at once.
        const std::size_t bank = context.UnitData().incomingBank ^ (block == EBlock::Outgoing ? 1 : 0);
        return context.Tail(port).subspan((2 * band + bank) * context.BlockFrames(), context.BlockFrames());
    }

    void TakeBlock(const Context& context) const
    {
        // New settings go in before NextBlock: Configure needs the band count of the last block,
        // and NextBlock then notes the new one for this block.
        if (context.TakeSettingsChange())
            Reset(context);
        context.UnitData().NextBlock();
        // A single band has no crossover to go through, so its block is the input itself.
        if (context.UnitData().bandCount > 1) {
            Split(context);
            return;
        }
        for (std::size_t port = 0; port < context.InputCount(); ++port)
            Copy(context.Input(port), BandBlock(context, port, 0, EBlock::Incoming));
    }

    /// Each crossover takes its band off the bottom. What is left alternates between the scratch and the top band's
    /// block, in such a way that it ends there.
    static void Split(const Context& context)
    {
        UnitInstanceData& state = context.UnitData();
        const std::size_t channels = context.InputCount(), top = state.bandCount - 1;
        std::array<const float*, kMaxChannels> rest{};
        std::array<float*, 2 * kMaxChannels> sides{};
        std::ranges::copy(context.Inputs(), rest.begin());

        for (std::size_t band = 0; band < top; ++band) {
            CScratch scratch = context.Scratch();
            // With 4 bands the top is 3: crossover 0 writes its high side to the top block,
            // crossover 1 to the scratch, and crossover 2 to the top block again. Input and output
            // thus differ each time, and a pass that reads the scratch takes nothing from it.
            const bool intoTop = (top - band) % 2 == 1;
            for (std::size_t port = 0; port < channels; ++port) {
                sides[port] = BandBlock(context, port, band, EBlock::Incoming).data();
                sides[channels + port] =
                    (intoTop ? BandBlock(context, port, top, EBlock::Incoming) : scratch.Take(context.BlockFrames()))
                        .data();
            }
            state.crossovers[band].Process(rest, sides, context.BlockFrames());
            std::ranges::copy(std::span(sides).subspan(channels, channels), rest.begin());
        }
    }

    static float LevelDb(const Context& context, std::size_t index)
    {
        const CCompressorWindow window(context);
        // The blocks are stored without pre-gain, so it comes in here, squared as befits an
        // energy: a pre-gain of 2 counts four times, or about 6 dB.
        const auto energy = [&](EBlock block, std::span<const float> half, float preGain) {
            float sum = 0;
            for (std::size_t port = 0; port < context.InputCount(); ++port)
                sum += WindowedEnergy(BandBlock(context, port, index, block), half);
            return sum * preGain * preGain;
        };

        const Band& band = context.UnitData().bands[index];
        // The two blocks form one frame in time: the outgoing one is older and lies under the
        // rising half, the incoming one under the falling half.
        float sum = energy(EBlock::Incoming, window.Falling(), band.incoming.pre);
        // A band that has just come in has no older block. What its tail holds there is from some
        // earlier split, and must not count.
        if (index < context.UnitData().outgoingBandCount)
            sum += energy(EBlock::Outgoing, window.Rising(), band.outgoing.pre);
        return window.LevelDb(sum, context.Settings().bChanAvgLevel);
    }

    static void SumBands(const Context& context)
    {
        const UnitInstanceData& state = context.UnitData();
        const CCompressorWindow window(context);
        CScratch scratch = context.Scratch();
        std::array<std::span<float>, kMaxBands> gains;
        // Before a first block has been split this count is 0, and the output is silence.
        for (std::size_t index = 0; index < state.outgoingBandCount; ++index) {
            const Band& band = state.bands[index];
            gains[index] = scratch.Take(context.BlockFrames());
            // The pre-gain fades across the block too: a switch of the bypass or of a band's pre-gain is no step.
            window.CrossFade(band.outgoing.pre * band.outgoing.applied, band.incoming.pre * band.incoming.applied,
                             gains[index]);
        }

        const std::span<float> spare = scratch.Take(context.BlockFrames());
        for (std::size_t port = 0; port < context.OutputCount(); ++port) {
            const std::span<float> sum = context.Output(port).Target(spare);
            Zero(sum);
            for (std::size_t index = 0; index < state.outgoingBandCount; ++index)
                MultiplyAdd(BandBlock(context, port, index, EBlock::Outgoing), gains[index], sum);
            context.Output(port).Write(sum);
        }
    }
};

} // namespace

Result CompressorSettings::Validate() const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::MBCompressor::CompressorSettings::Validate";
    // Refuses 0 and NaN as well as negative gains.
    if (!(fPreGain > 0 && fPostGain > 0))
        return ReportError(kContext, Result::InvalidParameter, u"Invalid Compressor settings");
    return CurveSettings::Validate(kContext);
}

Result UserSettings::Validate(const SBPLayoutHead& /*head*/) const
{
    constexpr std::string_view kContext = "OrvaneXPE2::SBP::MBCompressor::UserSettings::Validate";
    if (nBands < 1 || nBands > kMaxBands)
        return ReportError(kContext, Result::InvalidParameter, u"Invalid number of bands");
    // Entries past the bands in use are not looked at, and neither are their bounds.
    for (const CompressorSettings& band : std::span(aCompressor).first(nBands))
        RETURN_IF_FAILED(band.Validate());

    float belowHz = 0;
    for (const float boundHz : std::span(afFreqBounds).first(nBands - 1)) {
        // Bounds must rise strictly from above 0: 172, 1150, 1150 fails at the third. There is no
        // upper limit here, since CrossoverTaps::Design copes with a bound beyond half the rate.
        if (!(boundHz > std::exchange(belowHz, boundHz)))
            return ReportError(kContext, Result::InvalidParameter, u"Invalid frequency bounds");
    }
    return Result::Ok;
}

Common::CTypeInfo Describe(Common::Tag<CompressorSettings> tag)
{
    return DescribeCurve(tag, u"OrvaneXPE2::SBP::MBCompressor::CompressorSettings",
                         std::pair(u"fPreGain", &CompressorSettings::fPreGain),
                         std::pair(u"fPostGain", &CompressorSettings::fPostGain));
}

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::MBCompressor::UserSettings",
                         {{u"nBands", &UserSettings::nBands},
                          {u"aCompressor", &UserSettings::aCompressor},
                          {u"afFreqBounds", &UserSettings::afFreqBounds},
                          {u"bChanAvgLevel", &UserSettings::bChanAvgLevel}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::MBCompressor
