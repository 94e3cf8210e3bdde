// All the memory that a unit needs for one layout.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2 {

struct UnitMemory {
    /// Starts from silence.
    UnitMemory(const ASignalBlockProcessor& processor, const SBPLayout& unitLayout);

    /// Continues from the memory of the unit's last layout: at the same rate and block size, each channel that is
    /// in both keeps its history and its tail.
    void Inherit(const ASignalBlockProcessor& processor, const UnitMemory& previous);

    /// Silences the histories and tails.
    void Clear();

    SBPLayout layout;
    std::vector<CInputHistory> histories; ///< for each input, or none at all
    std::vector<Common::AlignedVector<float>> tails;
    std::unique_ptr<AUnitInstanceData> data;

    // Only reserved here, so that connecting the unit cannot fail.
    std::vector<const float*> inputs;
    std::vector<COutputPort> outputs;
};

} // namespace OrvaneXPE2
