// The buffers that carry a block from stage to stage.
#pragma once

#include "engine/components/chain.h"

namespace OrvaneXPE2 {

class CWorkArea {
public:
    /// Makes room for `buffers` channels of `length` floats.
    Result Request(std::size_t buffers, std::size_t length);
    void Settle(EOutcome outcome, CSpentMemory& spent);

    /// Silences every buffer.
    void Clear();

    /// The table of a stage: its locked channels keep their buffers, and its outputs take buffers that hold none
    /// of its inputs. That needs as many buffers as the two tables have channels.
    ChannelTable NextTable(const ChannelTable& inputs, ChannelMask outputs, ChannelMask locked) const;

    /// What an input that nothing feeds reads.
    const float* Silence() const { return Buffer(kSilence); }

    /// Where an output that nothing consumes is written.
    COutputPort Discard(std::size_t length) { return {{Buffer(kDiscard), length}, m_discardFlag}; }

private:
    static constexpr std::size_t kSilence = 0;
    static constexpr std::size_t kDiscard = 1;
    static constexpr std::size_t kFirstChannel = 2;

    float* Buffer(std::size_t index) const { return m_memory.Data().subspan(index * *m_length, *m_length).data(); }

    CWorkBuffer m_memory;
    CRevertibleT<std::size_t> m_length;
    OverwriteFlag m_discardFlag{true, true};
};

} // namespace OrvaneXPE2
