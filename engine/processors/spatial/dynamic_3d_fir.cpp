#include "engine/processors/spatial/dynamic_3d_fir.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/spectrum.h"
#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2::SBP::Dynamic3DFIR {
namespace {

using namespace SignalPrimitives;

// A source that moves is faded between the filters of its two directions by the kind itself.
constexpr ProcessorProperties kProperties{.usesDeclaredMasks = true,
                                          .input = kSig_FreqReal,
                                          .output = kSig_Wave,
                                          .filterData = EFilterData::Base3D,
                                          .fadesSettings = true};

/// Bit i: output port i is heard.
std::uint64_t LiveOutputs(const SBPLayout& layout)
{
    return (Bit(layout.outputs.count) - 1) & ~layout.outputs.muted;
}

/// An output is a sum of terms, one for each partition of each input: term t is the input t % inputs, as it was
/// t / inputs blocks ago, times that partition of the filter for the direction which the input had then.
struct CUnitInstanceData {
    explicit CUnitInstanceData(const SBPLayout& unitLayout)
        : layout(unitLayout), directions(layout.blocks * layout.inputs.count), mapping(layout.outputs.count),
          filters(layout.outputs.count), inputFactors(directions.size()), filterFactors(directions.size())
    {
        for (const std::size_t port : CSetBits(LiveOutputs(layout)))
            filters[port].resize(directions.size() * layout.InputLength());
        steadyTerms.reserve(directions.size());
        movingTerms.reserve(directions.size());
    }

    /// The filters that were playing are what the next block fades from.
    void Inherit(const CUnitInstanceData& previous)
    {
        if (layout.inputs.mask != previous.layout.inputs.mask || layout.outputs.mask != previous.layout.outputs.mask)
            return;
        for (std::size_t port = 0; port < filters.size(); ++port)
            std::copy_n(previous.filters[port].begin(), std::min(filters[port].size(), previous.filters[port].size()),
                        filters[port].begin());
    }

    std::span<float> Filter(std::size_t port, std::size_t term)
    {
        return std::span(filters[port]).subspan(term * layout.InputLength(), layout.InputLength());
    }

    SBPLayout layout;
    std::vector<SphericalCoord> directions;            ///< per term
    std::vector<int> mapping;                          ///< per output port
    std::vector<Common::AlignedVector<float>> filters; ///< per output port, a spectrum per term; none if it is muted
    bool filtersAreStale = true;                       ///< they may be another base's, or still silent

    // Of the current block.
    std::vector<std::size_t> steadyTerms;
    std::vector<std::size_t> movingTerms;
    std::vector<const float*> inputFactors;
    std::vector<const float*> filterFactors;
};

class CProcessor final : public ASignalBlockProcessorT<ProcessorTraitsT<kProperties, UserSettings, CUnitInstanceData>> {
    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        constexpr std::string_view kContext = "OrvaneXPE2::SBP::Dynamic3DFIR::CProcessor::ValidateSpecs";
        if (!layout.HasWidths(kSpectrumWidth, kWaveWidth))
            return ReportIncompatibleLayout(kContext, u"Dynamic3DFIR");

        // A base of a few, very long responses has a small table, but each input keeps a history and filters as long.
        const std::size_t spectra = layout.blocks * layout.inputs.count * (1 + CountBits(LiveOutputs(layout)));
        if (spectra * layout.InputLength() > FreqWin3DBase::kMaxSpectraFloats)
            return ReportError(kContext, Result::OutOfBounds,
                               u"The IR base's responses are too long for this signal layout");
        return Result::Ok;
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(2, layout.InputLength());
    }

    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        needs.Add(ETable::RealFft, layout.specs.FrameOrder());
        needs.Add(ETable::SquaredSineWindow, layout.specs.FrameOrder());
    }

    void Reset(const Context& context) const override
    {
        CUnitInstanceData& state = context.UnitData();
        const auto* statics = context.Layout().Static<StaticSettings>();
        const bool followsBase = statics && statics->bBaseChannelLayout;
        context.Filter().base->GetChannelMapping(
            followsBase ? std::nullopt : std::optional(context.Layout().outputs.mask), state.mapping);

        for (std::size_t term = 0; term < state.directions.size(); ++term)
            state.directions[term] = ClampDirection(context, term % context.InputCount());
        state.filtersAreStale = true;
    }

    void Process(const Context& context) const override
    {
        AdvanceDirections(context);

        const CUnitInstanceData& state = context.UnitData();
        CScratch scratch = context.Scratch();
        const std::span<float> steadyFrame = scratch.Take(context.Layout().InputLength());
        const std::span<float> fadingFrame = scratch.Take(context.Layout().InputLength());
        // The halves of a squared sine over two blocks rise and fall with no slope at their ends, and add up to 1.
        const std::span<const float> fade =
            context.Tables().Table(ETable::SquaredSineWindow, context.Specs().FrameOrder());
        const std::span<const float> rising = fade.first(context.BlockFrames()),
                                     falling = fade.last(context.BlockFrames());

        for (const std::size_t port : CSetBits(LiveOutputs(context.Layout()))) {
            const std::span<float> block = Convolve(context, port, state.steadyTerms, steadyFrame);
            if (!state.movingTerms.empty()) {
                MultiplyAdd(Convolve(context, port, state.movingTerms, fadingFrame), falling, block);
                for (const std::size_t term : state.movingTerms)
                    MixFilter(context, port, term);
                MultiplyAdd(Convolve(context, port, state.movingTerms, fadingFrame), rising, block);
            }
            context.Output(port).Write(block);
        }
    }

    static const SphericalCoord& ClampDirection(const Context& context, std::size_t input)
    {
        SphericalCoord& direction = context.Settings().aStreamCoordinates[input];
        direction = direction.Clamped();
        return direction;
    }

    /// Hands each direction on to the next partition, with the block that it belongs to, and notes the terms that move.
    static void AdvanceDirections(const Context& context)
    {
        CUnitInstanceData& state = context.UnitData();
        state.steadyTerms.clear();
        state.movingTerms.clear();

        const std::size_t inputs = context.InputCount();
        for (std::size_t term = state.directions.size(); term-- > 0;) {
            const SphericalCoord& next =
                term < inputs ? ClampDirection(context, term) : state.directions[term - inputs];
            const bool moves = state.filtersAreStale || next != state.directions[term];
            (moves ? state.movingTerms : state.steadyTerms).push_back(term);
            state.directions[term] = next;
        }
        state.filtersAreStale = false;
    }

    static void MixFilter(const Context& context, std::size_t port, std::size_t term)
    {
        CUnitInstanceData& state = context.UnitData();
        FreqWin3DBase::OutputList list;
        context.Filter().base->GetFilter(state.directions[term], {&state.mapping[port], 1}, {&list, 1});

        const std::span<const float> partition = context.Filter().Partition(term / context.InputCount());
        const std::span<float> filter = state.Filter(port, term);
        Zero(filter);
        for (const FreqWin3DBase::OutputList::Entry& entry : list.Entries())
            AddScaled(partition.subspan(entry.offset, filter.size()), entry.weight, filter);
    }

    /// The block of samples that these terms add to an output, held in `frame`.
    static std::span<float> Convolve(const Context& context, std::size_t port, std::span<const std::size_t> terms,
                                     std::span<float> frame)
    {
        CUnitInstanceData& state = context.UnitData();
        const std::size_t inputs = context.InputCount();
        for (std::size_t i = 0; i < terms.size(); ++i) {
            const std::size_t term = terms[i];
            state.inputFactors[i] = context.DelayedInput(term % inputs, term / inputs * context.BlockFrames()).data();
            state.filterFactors[i] = state.Filter(port, term).data();
        }
        ConvolvePacked(std::span(state.inputFactors).first(terms.size()), state.filterFactors, frame);
        context.Tables().Inverse(frame, frame);
        return frame.last(context.BlockFrames());
    }
};

} // namespace

Common::CTypeInfo Describe(Common::Tag<UserSettings> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBP::Dynamic3DFIR::UserSettings",
                         {{u"aStreamCoordinates", &UserSettings::aStreamCoordinates}});
}

const ASignalBlockProcessor& GetProcessor()
{
    static constexpr CProcessor kProcessor;
    return kProcessor;
}

} // namespace OrvaneXPE2::SBP::Dynamic3DFIR
