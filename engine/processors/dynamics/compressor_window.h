// The squared-sine window over two blocks, under which the compressors measure levels and change gains. Its halves
// sum to 1, so overlapping two windowed frames of one signal is a cross-fade between their gains.
#pragma once

#include "engine/framework/kernel_context.h"

namespace OrvaneXPE2::SBP {

class CCompressorWindow {
public:
    static void Declare(const SBPLayout& layout, TableNeeds& needs);

    explicit CCompressorWindow(const SBPKernelContext& context);

    std::span<const float> Whole() const { return m_window; }
    std::span<const float> Rising() const { return m_window.first(m_window.size() / 2); }
    std::span<const float> Falling() const { return m_window.last(m_window.size() / 2); }

    /// The level of a windowed `energy` that is summed over all channels.
    float LevelDb(float energy, bool averageChannels) const;

    /// A block of gains that go from one value to the other, and never beyond either.
    void CrossFade(float from, float to, std::span<float> gains) const;

private:
    std::span<const float> m_window;
    std::size_t m_channelCount;
};

} // namespace OrvaneXPE2::SBP
