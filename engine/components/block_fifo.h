// The step between a caller's interleaved frames, in whatever portions they come, and the engine's whole blocks.
// It delays by exactly one block, and holds its own memory, so that the frames in it outlive a change of routing.
#pragma once

#include "engine/components/chain.h"

namespace OrvaneXPE2 {

class CBlockFifo {
public:
    explicit CBlockFifo(const EngineLayout& layout);

    /// Whether this was made for the same channels, rate and block size.
    bool Fits(const EngineLayout& layout) const;

    /// Where the chain finds the channels of a full input block.
    ChannelTable InputTable() const;

    bool IsFull() const { return m_position == m_layout.specs.nBlockFrames; }

    /// Trades as many frames as the block has room for, and advances both pointers; a null input is silence.
    /// Gives the number of frames.
    std::size_t Exchange(const float*& input, float*& output, std::size_t frames);

    /// Takes the chain's result for a full input block and starts the next. A null channel is read from `silence`.
    void NextBlock(const ChannelTable& result, const float* silence);

    void Clear();

private:
    EngineLayout m_layout;
    std::size_t m_position = 0;
    Common::AlignedVector<float> m_input; ///< one channel after another
    std::vector<float*> m_inputChannels;
    Common::AlignedVector<float> m_output; ///< interleaved
    std::vector<const float*> m_outputChannels;
};

} // namespace OrvaneXPE2
