// Kernels between interleaved frames and one array for each channel.
#pragma once

#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

/// Calls `move(channel, frame)` for tiles of four channels by `kLanes` frames. Where the channels do not divide by
/// four, the last tile overlaps the one before.
template <class Move>
KERNEL_INLINE void ForEachTile(size_t channelCount, size_t frameCount, Move move)
{
    for (size_t next = 0; next < channelCount; next += 4) {
        // Six channels give tiles at 0 and 2, so channels 2 and 3 are moved twice, with the same
        // values. Below four channels the subtraction would wrap around, so the callers handle one
        // and two themselves and pass a `frameCount` of 0 for three.
        const size_t channel = next + 4 <= channelCount ? next : channelCount - 4;
        for (size_t frame = 0; frame < frameCount; frame += kLanes)
            move(channel, frame);
    }
}

/// How many of the frames are moved as vectors.
inline size_t VectorFrameCount(size_t channelCount, size_t count)
{
    // A tile needs four channels, so three go wholly through the callers' scalar loops. Otherwise,
    // with 8 lanes, a count of 10 gives 8 here and leaves 2 for those loops.
    return channelCount == 3 ? 0 : count - count % kLanes;
}

// `offset` counts samples into each channel's array, while `frames` is read from its start. NaN
// and infinities reach the channels as 0.
inline void Deinterleave(const float* frames, float* const* channels, size_t channelCount, size_t offset, size_t count)
{
    const size_t whole = VectorFrameCount(channelCount, count);
    const auto put = [=](size_t channel, size_t frame, Floats v) {
        Store(channels[channel] + offset + frame, ZeroUnlessFinite(v));
    };
    if (channelCount == 1) {
        for (size_t i = 0; i < whole; i += kLanes)
            put(0, i, Load(frames + i));
    } else if (channelCount == 2) {
        for (size_t i = 0; i < whole; i += kLanes) {
            const Pairs stereo = LoadPairs(frames + 2 * i);
            put(0, i, stereo.first);
            put(1, i, stereo.second);
        }
    } else {
        ForEachTile(channelCount, whole, [=](size_t channel, size_t frame) {
            Floats rows[4];
            // Row k takes four neighbouring channels of `frame + k` and, with eight lanes, those
            // of `frame + k + 4` in its upper quad. Transposed, it is `channel + k` over
            // successive frames.
            for (size_t k = 0; k < 4; ++k)
                rows[k] = LoadQuads(frames + (frame + k) * channelCount + channel, 4 * channelCount);
            Transpose(rows);
            for (size_t k = 0; k < 4; ++k)
                put(channel + k, frame, rows[k]);
        });
    }
    for (size_t i = whole; i < count; ++i) {
        // Splat lets a single sample take the same finite check as the vectors.
        for (size_t channel = 0; channel < channelCount; ++channel)
            channels[channel][offset + i] = ZeroUnlessFinite(Splat(frames[i * channelCount + channel]))[0];
    }
}

// The reverse of Deinterleave, but samples pass unchanged, NaN included.
inline void Interleave(const float* const* channels, size_t channelCount, size_t offset, size_t count, float* frames)
{
    const size_t whole = VectorFrameCount(channelCount, count);
    const auto get = [=](size_t channel, size_t frame) { return Load(channels[channel] + offset + frame); };
    if (channelCount == 1) {
        for (size_t i = 0; i < whole; i += kLanes)
            Store(frames + i, get(0, i));
    } else if (channelCount == 2) {
        for (size_t i = 0; i < whole; i += kLanes)
            StorePairs(frames + 2 * i, get(0, i), get(1, i));
    } else {
        ForEachTile(channelCount, whole, [=](size_t channel, size_t frame) {
            Floats rows[4];
            for (size_t k = 0; k < 4; ++k)
                rows[k] = get(channel + k, frame);
            // From one channel in each row to one frame in each quad.
            Transpose(rows);
            for (size_t k = 0; k < 4; ++k)
                StoreQuads(frames + (frame + k) * channelCount + channel, 4 * channelCount, rows[k]);
        });
    }
    for (size_t i = whole; i < count; ++i) {
        for (size_t channel = 0; channel < channelCount; ++channel)
            frames[i * channelCount + channel] = channels[channel][offset + i];
    }
}

} // namespace SignalPrimitives::KERNEL_SET
