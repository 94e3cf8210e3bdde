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

    /// Makes room for `previousState`, unless there is. It allocates.
    void MakePrevious(const ASignalBlockProcessor& processor);
    /// Copies the state into `previousState`, which must exist.
    void KeepPrevious(const ASignalBlockProcessor& processor);

    /// Silences the histories and tails.
    void Clear();

    SBPLayout layout;
    std::vector<CInputHistory> histories; ///< for each input, or none at all
    std::vector<Common::AlignedVector<float>> tails;
    std::unique_ptr<AUnitInstanceData> data;

    /// For a kind whose changes of settings the engine fades: the state that goes on with the settings before a
    /// change, copied from `data` and `tails` when the change is taken, until the new settings have faded in.
    struct PreviousState {
        std::unique_ptr<AUnitInstanceData> data;
        std::vector<Common::AlignedVector<float>> tails;
    };
    std::unique_ptr<PreviousState> previousState; ///< only while a change of settings is on its way

    // Only reserved here, so that connecting the unit cannot fail.
    std::vector<const float*> inputs;
    std::vector<COutputPort> outputs;
    std::vector<COutputPort> fadeOutputs; ///< the outgoing side's, then the incoming side's
    std::vector<float*> outputViews;      ///< what a leaving unit adds to, so that it can be taken out again

private:
    bool m_isRetired = false;
};

} // namespace OrvaneXPE2
