// A stage: one step of the chain. Its sections all read the previous stage's channels, and mix into its own.
#pragma once

#include "engine/components/section.h"
#include "engine/components/work_area.h"

namespace OrvaneXPE2 {

class CXPEStage final : public AXPEChainComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::Stage;

    CXPEStage(AXPEComponent& engine, const CXPEStageDesc& descriptor);
    Result Init();

    std::uint64_t GetEnabledChildren() const override { return *m_enabledSections; }
    Result SetEnabledChildren(std::uint64_t mask) override;
    std::uint64_t GetActiveChildren() const override { return m_routing.usedSections; }

    // For the engine, in the order in which it applies a layout.

    /// Forgets the routing, and takes the stage's place before `next`.
    void TraceBegin(AXPEChainComponent& next);
    /// Whether the stage is in the chain: it is switched on, or some unit of it plays on.
    bool IsTraced() const { return IsEnabled() || m_tracedSections != 0; }

    /// A stage that is switched in or out while the stream plays cross-fades its output with its input, which is what
    /// the chain has without it; its units play on meanwhile.
    bool IsEntering() const { return IsTraced() && !m_wasChained; }
    bool IsFadedOut() const { return !IsEnabled() && m_passWeights == std::array<float, 2>{1, 1}; }
    void MarkChained(bool isChained) { m_wasChained = isChained; }
    Result TraceChan(std::size_t channel, ESignalType type, bool& routed) override;
    Result TraceEnd() const;

    /// The channels that leave the stage, and the floats per frame of the widest.
    ChannelMask OutgoingChannels() const { return m_routing.outputs | m_routing.locked; }
    std::size_t GetBlocksPerBuffer() const { return m_routing.width; }

    Result Prepare(SharedNeeds& needs, LayoutPass pass);
    Result PrepareIdle(LayoutPass pass);

    /// Connects the units to the channels of `inputs`, and gives the channels that leave the stage. `views` holds
    /// the views of the stage before, and then this one's.
    ChannelTable Connect(const ChannelTable& inputs, ChannelTable& views, const CWorkArea& workArea, bool restarts);

    /// Channels that units which fade out write: the next stage has them in two views.
    ChannelMask LeavingOutputs() const;

    void ProcessBlock();

    /// For the units: follows a channel that one of them could write down the rest of the chain.
    Result TraceOutput(std::size_t channel, ESignalType type, bool& routed);

private:
    /// A channel mask for each signal type.
    using MasksByType = std::array<ChannelMask, kSig_FreqComplex + 1>;

    struct TracingData {
        MasksByType traced{};
        MasksByType routed{};
        MasksByType inputsByOutputType{};
        MasksByType outputsByType{};
        ChannelMask inputs = 0;
        ChannelMask outputs = 0;
        ChannelMask locked = 0; ///< the pass-through channels that are of use further on
        std::uint64_t usedSections = 0;
        std::size_t width = kWaveWidth;
    };

    CStageSection& Section(std::size_t index) const { return static_cast<CStageSection&>(*m_children[index]); }

    Result SetRouted(std::size_t channel, ESignalType inputType, ESignalType outputType);
    Result ClaimType(MasksByType& masks, std::size_t channel, ESignalType type);

    Result HandleProperty(EProperty property, const PropertyValue& value) override;
    void DumpProperties(CDumpWriter& writer) const override;
    void Settle(EOutcome outcome) override;
    Result HoldValues(bool resumes) override;

    const CXPEStageDesc& m_descriptor;
    CRevertibleT<std::uint64_t> m_enabledSections;
    AXPEChainComponent* m_next = nullptr;
    TracingData m_routing; ///< of the layout in hand, which may wait while the one before runs
    std::uint64_t m_tracedSections = 0;
    TracingData m_running; ///< of the layout that runs
    bool m_runningEnabled = false;
    std::array<OverwriteFlag, kMaxChannels> m_flags;

    ChannelTable m_inputs{};
    ChannelTable m_outputs{};
    ChannelTable m_views{};
    ChannelMask m_viewChannels = 0;
    bool m_wasChained = false;
    std::array<float, 2> m_passWeights{}; ///< of the input in the output, at the end of the last block and of this one
    std::size_t m_passHeld = 0;           ///< blocks that the input is still to play whole, while the units fill up
};

} // namespace OrvaneXPE2
