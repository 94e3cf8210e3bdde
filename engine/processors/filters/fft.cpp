/*
 * Moves audio between blocks of samples and spectra of frames two blocks long. Forward kinds build
 * a frame from the previous and the current block and transform it; inverse kinds transform back
 * and reduce the frame to one block of output. Direction, spectrum type and framing are template
 * parameters, so each combination is a processor of its own, and GetProcessor picks one by its
 * number. An inverse kind has to be paired with the forward kind of the same framing, or the
 * blocks do not join up.
 */
#include "engine/processors/filters/fft.h"

#include "engine/framework/processor_template.h"
#include "foundation/signal/vector_ops.h"

namespace OrvaneXPE2::SBP::FFT {
namespace {

using namespace SignalPrimitives;

enum class EDirection { Forward, Inverse };

enum class EFraming {
    Padded,      ///< the previous block and zeros; overlap-add
    OverlapSave, ///< the previous and the current block; the first half of the result is dropped
    Windowed,    ///< both blocks under a sine window, which is applied again before overlap-add
};

// Valid only for the windowed kinds, as DeclareSharedTables asks for this table for no others.
std::span<const float> Window(const SBPKernelContext& context)
{
    return context.Tables().Table(ETable::SineWindow, context.Specs().FrameOrder());
}

/// What is transformed of an input; held in `scratch` unless the history can serve as it is.
std::span<const float> BuildFrame(const SBPKernelContext& context, EFraming framing, std::size_t port,
                                  std::span<float> scratch)
{
    const std::span<const float> blocks = context.InputFrame(port);
    // The history already holds both blocks side by side, so no copy is made.
    if (framing == EFraming::OverlapSave)
        return blocks;
    if (framing == EFraming::Windowed) {
        Multiply(blocks, Window(context), scratch);
    } else {
        // The older block fills the first half. The zeros leave room for a filter's tail: 512
        // samples through 513 taps give 1024, which just fits the frame without wrapping round.
        // Since the frame starts at the previous block, the output comes a block late.
        Copy(blocks, scratch.first(context.BlockFrames()));
        Zero(scratch.last(context.BlockFrames()));
    }
    return scratch;
}

void EmitFrame(const SBPKernelContext& context, EFraming framing, std::size_t port, std::span<float> frame)
{
    // The window now counts squared, and the squares of overlapping frames add up to 1. A sample
    // 30 degrees into one frame is at 120 degrees in the frame before, and 0.25 + 0.75 = 1.
    if (framing == EFraming::Windowed)
        Multiply(frame, Window(context), frame);
    // A filter applied to the spectrum wraps round into the first half of the frame, so only the
    // second half, the current block, is valid. There is no tail in this framing, as GetTailLength
    // gives 0 for it.
    if (framing == EFraming::OverlapSave)
        context.Output(port).Write(frame.last(context.BlockFrames()));
    else
        context.Output(port).OverlapAdd(frame, context.Tail(port));
}

struct ComplexData {
    explicit ComplexData(const SBPLayout& layout) : fft(layout.specs.FrameOrder()), work(fft.WorkSize()) {}

    // Declared before `work`, whose size it supplies: members are initialised in the order of
    // their declaration.
    CComplexFft fft;
    Common::AlignedVector<float> work;
};

template <EDirection Direction, ESignalType Spectrum>
using Traits = ProcessorTraitsT<ProcessorProperties{.input = Direction == EDirection::Forward ? kSig_Wave : Spectrum,
                                                    .output = Direction == EDirection::Forward ? Spectrum : kSig_Wave},
                                NoData, std::conditional_t<Spectrum == kSig_FreqComplex, ComplexData, NoData>>;

template <EDirection Direction, ESignalType Spectrum, EFraming Framing>
class CProcessor final : public ASignalBlockProcessorT<Traits<Direction, Spectrum>> {
    using Context = typename ASignalBlockProcessorT<Traits<Direction, Spectrum>>::Context;

    static constexpr bool kForward = Direction == EDirection::Forward;
    static constexpr bool kComplex = Spectrum == kSig_FreqComplex;
    // A complex transform takes one channel as the real part and the next as the imaginary part.
    static constexpr std::size_t kChannelsPerTransform = kComplex ? 2 : 1;

    Result ValidateSpecs(const SBPLayout& layout) const override
    {
        constexpr std::string_view kContext = "OrvaneXPE2::SBP::FFT::CProcessor::ValidateSpecs";
        // The pairwise loop in Process reads `port + 1`, so the complex kinds need an even number
        // of channels.
        if (layout.inputs.count != layout.outputs.count || layout.inputs.count % kChannelsPerTransform != 0 ||
            !layout.HasWidths(SignalWidth(this->Properties().input), SignalWidth(this->Properties().output)))
            return ReportIncompatibleLayout(kContext, u"FFT");
        return ValidateTableOrder(kContext, layout.specs.FrameOrder());
    }

    // Only the forward kinds look back at the previous block; an inverse kind gets a whole frame
    // in each spectrum.
    std::size_t GetHistoryLength(const SBPLayout& layout) const override { return kForward ? layout.BlockFrames() : 0; }

    std::size_t GetTailLength(const SBPLayout& layout) const override
    {
        // Overlap-add holds back the second half of each inverse frame, one block, until the next
        // frame is added to it.
        return kForward || Framing == EFraming::OverlapSave ? 0 : layout.BlockFrames();
    }

    std::size_t GetWorkBufferSize(const SBPLayout& layout) const override
    {
        return CScratch::Size(kChannelsPerTransform, 2 * layout.BlockFrames());
    }

    void DeclareSharedTables(const SBPLayout& layout, TableNeeds& needs) const override
    {
        // The complex kinds keep a transform of their own in the unit data and use no shared one.
        if (!kComplex)
            needs.Add(ETable::RealFft, layout.specs.FrameOrder());
        if (Framing == EFraming::Windowed)
            needs.Add(ETable::SineWindow, layout.specs.FrameOrder());
    }

    void Process(const Context& context) const override
    {
        for (std::size_t port = 0; port < context.InputCount(); port += kChannelsPerTransform) {
            if constexpr (kComplex)
                TransformPair(context, port);
            else
                Transform(context, port);
        }
    }

    static void Transform(const Context& context, std::size_t port)
    {
        // The scratch is asked for anew for each port, so one frame's worth serves them all.
        const std::span<float> frame = context.Scratch().Take(2 * context.BlockFrames());
        if constexpr (kForward) {
            const std::span<float> spectrum = context.Output(port).Target(frame);
            context.Tables().Forward(BuildFrame(context, Framing, port, frame), spectrum);
            context.Output(port).Write(spectrum);
        } else {
            context.Tables().Inverse(context.Input(port), frame);
            EmitFrame(context, Framing, port, frame);
        }
    }

    static void TransformPair(const Context& context, std::size_t port)
    {
        ComplexData& state = context.UnitData();
        // Kept in a variable so that the second Take follows the first. Two separate calls to
        // Scratch() could hand out the same memory twice.
        CScratch scratch = context.Scratch();
        const std::span<float> real = scratch.Take(state.fft.Size());
        const std::span<float> imaginary = scratch.Take(state.fft.Size());
        if constexpr (kForward) {
            // Both frames are built before the transform starts, which then overwrites them with
            // the result. With overlap-save the input is the history itself, which stays intact
            // because the result goes to scratch.
            state.fft.Forward(BuildFrame(context, Framing, port, real),
                              BuildFrame(context, Framing, port + 1, imaginary), real, imaginary, state.work);
            context.Output(port).Write(real);
            context.Output(port + 1).Write(imaginary);
        } else {
            // The two spectra together form one complex signal, whose real and imaginary parts are
            // the two output channels.
            state.fft.Inverse(context.Input(port), context.Input(port + 1), real, imaginary, state.work);
            EmitFrame(context, Framing, port, real);
            EmitFrame(context, Framing, port + 1, imaginary);
        }
    }
};

/// The kinds are numbered with the direction varying fastest, then the framing, then real before complex.
template <std::size_t Index>
    constexpr CProcessor < EDirection(Index % 2),
    Index<6 ? kSig_FreqReal : kSig_FreqComplex, EFraming(Index / 2 % 3)> kProcessor;

// Expands the indices into a table of pointers to static processors, in the order of their
// numbers.
template <std::size_t... Index>
constexpr auto ListProcessors(std::index_sequence<Index...>)
{
    return std::array<const ASignalBlockProcessor*, sizeof...(Index)>{&kProcessor<Index>...};
}

} // namespace

const ASignalBlockProcessor& GetProcessor(EProcessorKind kind)
{
    static constexpr auto kProcessors = ListProcessors(std::make_index_sequence<12>());
    // The enumeration must list the twelve kinds in the order of the indices, starting at
    // `ForwardPadded`. Index 11, for example, is inverse (11 % 2 = 1), windowed (11 / 2 % 3 = 2)
    // and complex (not below 6), which is `ComplexInverseWindowed`. The kind is not range-checked,
    // so the caller must pass one of the twelve.
    return *kProcessors[static_cast<std::size_t>(kind) - static_cast<std::size_t>(EProcessorKind::ForwardPadded)];
}

} // namespace OrvaneXPE2::SBP::FFT
