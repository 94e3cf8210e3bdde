// All the memory that a unit needs for one layout.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2 {

struct UnitMemory {
    /// To succeed the memory of the unit's last layout, if there is one. It can run once it has inherited from that.
    UnitMemory(const ASignalBlockProcessor& processor, const SBPLayout& unitLayout, UnitMemory* previous);

    /// At the same rate and block size, each channel that is in both keeps its history and its tail. All else starts
    /// from silence.
    void Inherit(const ASignalBlockProcessor& processor, const UnitMemory& previous);

    /// For a unit that goes out of use: none of its audio is handed on. It keeps its room, since giving it back here
    /// would use the heap, and its histories make the return quick: they forget their audio at once.
    void Retire();
    bool IsRetired() const { return m_isRetired; }

    /// Silences the histories and tails.
    void Clear();

    SBPLayout layout;
    std::vector<CInputHistory> histories; ///< for each input, or none at all
    std::vector<Common::AlignedVector<float>> tails;
    std::unique_ptr<AUnitInstanceData> data;

    // Only reserved here, so that connecting the unit cannot fail.
    std::vector<const float*> inputs;
    std::vector<COutputPort> outputs;
    std::vector<COutputPort> fadeOutputs; ///< the outgoing side's, then the incoming side's
    std::vector<float*> outputViews;      ///< what a leaving unit adds to, so that it can be taken out again

private:
    bool m_isRetired = false;
};

} // namespace OrvaneXPE2
