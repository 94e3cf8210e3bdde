/*
 * Copies a buffer unprocessed, straight through if the channel counts agree and otherwise channel
 * by channel, matched by speaker.
 */
#include "apo/effects/pass_through.h"

#include <algorithm>
#include <bit>

namespace OrvaneAPO {

void PassThrough(std::span<const float> input, const AudioFormat& inputFormat, float* output,
                 const AudioFormat& outputFormat)
{
    const std::size_t inputChannels = inputFormat.dwSamplesPerFrame;
    const std::size_t outputChannels = outputFormat.dwSamplesPerFrame;
    // Equal counts are copied as they are, even if the masks differ.
    if (inputChannels == outputChannels) {
        std::ranges::copy(input, output);
        return;
    }

    // The division needs at least one input channel. Output channels that get no source stay at
    // the zeros filled in next.
    const std::size_t frames = input.size() / inputChannels;
    std::fill_n(output, frames * outputChannels, 0.0F);
    const auto copyChannel = [&](std::size_t from, std::size_t to) {
        for (std::size_t frame = 0; frame < frames; ++frame)
            output[frame * outputChannels + to] = input[frame * inputChannels + from];
    };

    const std::uint32_t inputSpeakers = SpeakersOf(inputFormat);
    const std::uint32_t outputSpeakers = SpeakersOf(outputFormat);
    std::uint32_t shared = inputSpeakers & outputSpeakers;
    if (shared == 0) {
        for (std::size_t channel = 0; channel < std::min(inputChannels, outputChannels); ++channel)
            copyChannel(channel, channel);
    }
    // Each turn clears the lowest shared bit. A speaker's channel is the number of mask bits below
    // its own: with input mask 0x7 and output mask 0x5, speaker bit 2 goes from channel 2 to
    // channel 1. This holds only for masks that pass MaskFitsChannels; others could index past the
    // frame.
    for (; shared != 0; shared &= shared - 1) {
        const std::uint32_t lowerSpeakers = (1U << std::countr_zero(shared)) - 1;
        copyChannel(std::popcount(inputSpeakers & lowerSpeakers), std::popcount(outputSpeakers & lowerSpeakers));
    }
}

} // namespace OrvaneAPO
