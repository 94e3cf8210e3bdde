// A real engine on a graph of the test's own.
#pragma once

#include "engine/engine.h"
#include "tests/support/log_capture.h"
#include "tests/support/signals.h"

#include <functional>

namespace Testing {

struct StreamFormat {
    OrvaneXPE2::ChannelMask inputs = 0x3;
    OrvaneXPE2::ChannelMask outputs = 0x3;
    std::uint32_t rate = 48000;
    std::uint32_t blockFrames = 512;
};

/// A stage, a section and a unit, all called `name`, that runs `kind` on every channel.
OrvaneXPE2::CDeclaratorBuilder& AddUnit(OrvaneXPE2::CDeclaratorBuilder& graph, const char16_t* name,
                                        OrvaneXPE2::EProcessorKind kind, const void* staticSettings = nullptr);

/// A graph of one such unit, called "unit".
OrvaneXPE2::CDeclaratorBuilder OneUnit(OrvaneXPE2::EProcessorKind kind, const void* staticSettings = nullptr);

/// The same between the units "forward", of that kind, and "inverse", of its inverse.
OrvaneXPE2::CDeclaratorBuilder OneSpectralUnit(OrvaneXPE2::EProcessorKind forward, OrvaneXPE2::EProcessorKind kind,
                                               const void* staticSettings = nullptr);

class CTestEngine {
public:
    /// Registers and binds the graph, sets the format and enables every stage, up to the first failure.
    explicit CTestEngine(OrvaneXPE2::CDeclaratorBuilder graph, const StreamFormat& format = {}, void* host = nullptr);
    ~CTestEngine();
    CTestEngine(const CTestEngine&) = delete;
    CTestEngine& operator=(const CTestEngine&) = delete;

    /// Of the constructor's steps.
    Result Status() const { return m_status; }

    OrvaneXPE2::COrvaneXPE* operator->() const { return m_engine; }

    /// Sets the channel masks, the rate and the block size, in that order, up to the first failure.
    Result ChangeFormat(const StreamFormat& format) const;

    /// The unit that `AddUnit` made.
    OrvaneXPE2::CSectionUnit& Unit(std::u16string_view name = u"unit") const;

    template <class Component>
    Component& Find(std::u16string_view path) const
    {
        auto* component = m_engine->FindByPath<Component>(path);
        if (!component)
            throw std::out_of_range("no such component");
        return *component;
    }

    /// Gives as many frames as it is given, the engine's block of latency included. A filter that is being formatted
    /// takes over first, as if enough calls had gone by. Fails the test if processing uses the heap, or the engine
    /// was not set up.
    Channels Run(const Channels& input) const;

    /// The same `frames` at a time, with `beforeEach` called with the index of each piece before it runs.
    Channels RunInPieces(const Channels& input, std::size_t frames,
                         const std::function<void(std::size_t piece)>& beforeEach) const;

private:
    Result SetUp(OrvaneXPE2::CDeclaratorBuilder& graph, const StreamFormat& format, void* host);

    OrvaneXPE2::DescriptorHandle m_handle = OrvaneXPE2::kNoDescriptor;
    OrvaneXPE2::COrvaneXPE* m_engine = nullptr;
    Result m_status;
};

} // namespace Testing
