// The kernel of the bi-quad cascades: one channel in each lane of doubles, and two or three sections at a time so
// that one's wait for its own last output is filled with the work of the others.
//
// The sections are in direct form I. Its delay lines hold nothing but past samples, which mean the same under any
// taps, so taps can change while sound runs.
#pragma once

#include "foundation/signal/kernels/kernel_table.h"
#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

inline constexpr size_t kChunkFrames = 128;

/// Ends what has decayed far below any float, before it turns denormal, and what would never decay at all.
KERNEL_INLINE Doubles Settle(Doubles delayed)
{
    const Doubles magnitude = delayed < 0 ? -delayed : delayed;
    return (magnitude > 1e-60) & (magnitude < 1e60) ? delayed : Doubles{};
}

/// Filters `frames` in place. A section's past inputs are the past outputs of the one before, so only the first keeps
/// its own.
template <size_t kCount>
void RunSections(const double* taps, double* delays, size_t rowLength, Doubles* frames, size_t count)
{
    const auto delayRow = [=](size_t signal) {
        return delays + (signal == 0 ? 0 : (signal - 1) * kBiQuadDelayRows + 2) * rowLength;
    };
    Doubles c[kCount][kBiQuadTapRows];
    for (size_t s = 0; s < kCount; ++s) {
        for (size_t row = 0; row < kBiQuadTapRows; ++row)
            c[s][row] = Load(taps + (s * kBiQuadTapRows + row) * rowLength);
    }
    Doubles last[kCount + 1], beforeLast[kCount + 1];
    for (size_t s = 0; s <= kCount; ++s) {
        last[s] = Load(delayRow(s));
        beforeLast[s] = Load(delayRow(s) + rowLength);
    }

#pragma GCC unroll 2
    for (size_t i = 0; i < count; ++i) {
        Doubles now[kCount + 1];
        now[0] = frames[i];
        for (size_t s = 0; s < kCount; ++s) {
            // Oldest values first: the newest are the last to be ready.
            now[s + 1] = c[s][2] * beforeLast[s] + c[s][1] * last[s] + c[s][0] * now[s] + c[s][4] * beforeLast[s + 1] +
                         c[s][3] * last[s + 1];
        }
        frames[i] = now[kCount];
        for (size_t s = 0; s <= kCount; ++s) {
            beforeLast[s] = last[s];
            last[s] = now[s];
        }
    }

    for (size_t s = 0; s <= kCount; ++s) {
        Store(delayRow(s), Settle(last[s]));
        Store(delayRow(s) + rowLength, Settle(beforeLast[s]));
    }
}

inline void RunCascade(const BiQuadRows& rows, size_t firstChannel, Doubles* frames, size_t count)
{
    for (size_t section = 0; section < rows.sectionCount;) {
        const size_t left = rows.sectionCount - section;
        const size_t fused = left <= 3 ? left : 2;
        const auto run = fused == 1 ? RunSections<1> : fused == 2 ? RunSections<2> : RunSections<3>;
        run(rows.taps + section * kBiQuadTapRows * rows.rowLength + firstChannel,
            rows.delays + section * kBiQuadDelayRows * rows.rowLength + firstChannel, rows.rowLength, frames, count);
        section += fused;
    }
}

KERNEL_INLINE void GatherLanes(const float* const (&lanes)[kDoubleLanes], Doubles* frames, size_t count)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Quad rows[4] = {};
        for (size_t lane = 0; lane < kDoubleLanes; ++lane)
            rows[lane] = _mm_loadu_ps(lanes[lane] + i);
        _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
        for (size_t k = 0; k < 4; ++k)
            frames[i + k] = Widen(rows[k]);
    }
    for (; i < count; ++i) {
        for (size_t lane = 0; lane < kDoubleLanes; ++lane)
            frames[i][lane] = lanes[lane][i];
    }
}

KERNEL_INLINE void ScatterLanes(const Doubles* frames, float* const (&lanes)[kDoubleLanes], size_t count)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Quad rows[4];
        for (size_t k = 0; k < 4; ++k)
            rows[k] = Narrow(frames[i + k]);
        _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
        for (size_t lane = 0; lane < kDoubleLanes; ++lane)
            _mm_storeu_ps(lanes[lane] + i, rows[lane]);
    }
    for (; i < count; ++i) {
        for (size_t lane = 0; lane < kDoubleLanes; ++lane)
            lanes[lane][i] = Narrow(frames[i])[lane];
    }
}

inline void RunBiQuads(const BiQuadRows& rows, const float* const* inputs, float* const* outputs, size_t channelCount,
                       size_t count)
{
    // Lanes without a channel read silence and write to nowhere.
    static constexpr float kSilence[kChunkFrames] = {};
    float discarded[kChunkFrames];
    Doubles frames[kChunkFrames];

    for (size_t first = 0; first < channelCount; first += kDoubleLanes) {
        for (size_t done = 0; done < count; done += kChunkFrames) {
            const size_t chunk = count - done < kChunkFrames ? count - done : kChunkFrames;
            const float* from[kDoubleLanes];
            float* to[kDoubleLanes];
            for (size_t lane = 0; lane < kDoubleLanes; ++lane) {
                const bool used = first + lane < channelCount;
                from[lane] = used ? inputs[first + lane] + done : kSilence;
                to[lane] = used ? outputs[first + lane] + done : discarded;
            }
            GatherLanes(from, frames, chunk);
            RunCascade(rows, first, frames, chunk);
            ScatterLanes(frames, to, chunk);
        }
    }
}

} // namespace SignalPrimitives::KERNEL_SET
