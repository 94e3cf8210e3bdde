// The controllers that adapt a graph to the stream's speakers: upmix, widening and downmix.
//
// They choose between alternative sections, of which exactly one must sound. So they choose even when their setting
// cannot be read, by the value that it last had.
#pragma once

#include "clients/controllers/stage_controller.h"

namespace OrvaneClients {

/// Enables the one of a stage's downmixes that suits `output`, and sets the gain on centre and subwoofer before it.
class CDownmixSelector {
public:
    /// `stereo` is followed in its stage by the sections for quadraphonic, 5.1 and any other output.
    CDownmixSelector(CStageSection& stereo, CStageSection& middleGain) : m_stereo(stereo), m_middleGain(middleGain) {}
    Result Select(ChannelMask output) const;

private:
    CStageSection& m_stereo;
    CStageSection& m_middleGain;
};

class CUpmixController final : public AStageController {
public:
    explicit CUpmixController(CXPEClient& client);
    Result Apply() override;

private:
    CSectionUnit& m_unit;
};

class CWideningController final : public AStageController {
public:
    explicit CWideningController(CXPEClient& client);
    Result Apply() override;

private:
    bool m_state = false;
};

/// Folds the 7.1 inside the graph back to the input's layout, when the output has speakers to spare.
class CNoUpmixDownmixController final : public AStageController {
public:
    explicit CNoUpmixDownmixController(CXPEClient& client);
    Result Apply() override;

private:
    bool m_upmixState = false;
};

class CDownmixController final : public AStageController {
public:
    explicit CDownmixController(CXPEClient& client);
    Result Apply() override { return m_downmix.Select(m_client.OutputMask()); }

private:
    CDownmixSelector m_downmix;
};

} // namespace OrvaneClients
