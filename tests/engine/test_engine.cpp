/*
 * Wraps an engine and its descriptor for the tests and builds small graphs for it. The constructor
 * runs SetUp and keeps its result as a status, so a test can examine a refusal; Run expects
 * success, applies pending changes and then processes with the heap under watch.
 */
#include "tests/engine/test_engine.h"

#include "tests/support/heap_probe.h"

namespace Testing {

using namespace OrvaneXPE2;

// Stage, section and unit share one name, which is why CTestEngine::Unit can find the unit from
// that name alone.
CDeclaratorBuilder& AddUnit(CDeclaratorBuilder& graph, const char16_t* name, EProcessorKind kind,
                            const void* staticSettings)
{
    return graph.Stage(name).Section(name, kind).Unit(name, ANY_INPUT, COPY_INPUT, staticSettings);
}

CDeclaratorBuilder OneUnit(EProcessorKind kind, const void* staticSettings)
{
    CDeclaratorBuilder graph(u"graph");
    return AddUnit(graph, u"unit", kind, staticSettings);
}

CDeclaratorBuilder OneSpectralUnit(EProcessorKind forward, EProcessorKind kind, const void* staticSettings)
{
    CDeclaratorBuilder graph(u"graph");
    AddUnit(graph, u"forward", forward);
    AddUnit(graph, u"unit", kind, staticSettings);
    // Relies on each inverse transform following its forward one directly in EProcessorKind.
    return AddUnit(graph, u"inverse", EProcessorKind{static_cast<std::uint64_t>(forward) + 1});
}

CTestEngine::CTestEngine(CDeclaratorBuilder graph, const StreamFormat& format, void* host)
    : m_status(SetUp(graph, format, host))
{}

// The engine goes first, because it uses the descriptor. Either may be absent if SetUp stopped
// early.
CTestEngine::~CTestEngine()
{
    if (m_engine)
        Ignore(XPERelease(m_engine));
    if (m_handle != kNoDescriptor)
        Ignore(DescriptorUnreg(m_handle));
}

Result CTestEngine::SetUp(CDeclaratorBuilder& graph, const StreamFormat& format, void* host)
{
    RETURN_IF_FAILED(CreateXPEObject(m_engine));
    RETURN_IF_FAILED(DescriptorReg(graph.Finish(), m_handle));
    RETURN_IF_FAILED(m_engine->SetDescriptor(m_handle, host));
    RETURN_IF_FAILED(ChangeFormat(format));
    // All 64 bits set, so every child is enabled.
    return m_engine->SetEnabledChildren(~std::uint64_t{0});
}

Result CTestEngine::ChangeFormat(const StreamFormat& format) const
{
    RETURN_IF_FAILED(m_engine->ChangeChannelMasks(format.inputs, format.outputs));
    RETURN_IF_FAILED(m_engine->ChangeFrequency(format.rate));
    return m_engine->ChangeBlockSize(format.blockFrames);
}

CSectionUnit& CTestEngine::Unit(std::u16string_view name) const
{
    return Find<CStageSection>(std::u16string(name).append(u"/").append(name)).GetUnit();
}

Channels CTestEngine::Run(const Channels& input) const
{
    EXPECT_OK(m_status);
    if (input.size() != CountBits(m_engine->Layout().inputs))
        throw std::invalid_argument("the input does not have the engine's channels");

    const std::size_t outputChannels = CountBits(m_engine->Layout().outputs);
    const Signal frames = Interleaved(input);
    Signal output(input[0].size() * outputChannels);
    // Changes come between runs, as they do in a call that reads settings.
    m_engine->AfterSettingsRead();
    // Pending format changes may allocate, so they are settled before the probe starts counting.
    m_engine->FormatAtOnce();
    {
        const CHeapProbe heap;
        m_engine->Process(frames.data(), input[0].size(), output.data());
        EXPECT_EQ(heap.Calls(), 0u) << "processing used the heap";
    }
    return Deinterleaved(output, outputChannels);
}

// Every piece has the full length, so the input must be a multiple of `frames`: 512 frames in
// pieces of 128 make 4. The result has as many channels as the input, so the engine needs equal
// numbers of both.
Channels CTestEngine::RunInPieces(const Channels& input, std::size_t frames,
                                  const std::function<void(std::size_t piece)>& beforeEach) const
{
    Channels output(input.size());
    for (std::size_t piece = 0; piece * frames < input[0].size(); ++piece) {
        beforeEach(piece);
        Channels part;
        for (const Signal& channel : input)
            part.emplace_back(&channel[piece * frames], &channel[piece * frames] + frames);
        part = Run(part);
        for (std::size_t channel = 0; channel < input.size(); ++channel)
            output[channel].insert(output[channel].end(), part[channel].begin(), part[channel].end());
    }
    return output;
}

} // namespace Testing
