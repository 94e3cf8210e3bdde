// The processing chain: the enabled stages in order, ended by the engine. Routing follows each input channel down
// the chain, and keeps only the paths that reach an output or an analyser.
#pragma once

#include "engine/components/component.h"

namespace OrvaneXPE2 {

class AXPEChainComponent : public AXPEComponent {
public:
    /// Finds out whether `channel`, arriving here as `type`, is of use to this node or any after it.
    virtual Result TraceChan(std::size_t channel, ESignalType type, bool& routed) = 0;

protected:
    using AXPEComponent::AXPEComponent;
};

/// The buffers that carry the channels out of one node of the chain; null for a channel that it does not give.
using ChannelTable = std::array<float*, kMaxChannels>;

/// All that a stage's units are connected to.
struct StageConnections {
    const ChannelTable& inputs;
    const ChannelTable& outputs;
    std::span<OverwriteFlag> flags; ///< by output channel
    /// While units fade out, what their stage gives without them, for units that fade in: what a leaving unit leaves
    /// behind is of no use to them, and may not even be a signal to them.
    const ChannelTable& inputViews;
    const ChannelTable& outputViews;
};

} // namespace OrvaneXPE2
