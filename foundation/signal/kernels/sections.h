// The kernel of the bi-quad cascades: one channel in each lane of doubles, and two or three sections at a time so
// that one's wait for its own last output is filled with the work of the others.
//
// The sections are in direct form I. Its delay lines hold nothing but past samples, so the output carries on
// smoothly when taps change.
#pragma once

#include "foundation/signal/kernels/kernel_table.h"
#include "foundation/signal/kernels/simd.h"

namespace SignalPrimitives::KERNEL_SET {

inline constexpr size_t kChunkFrames = 128;

/// Ends what has decayed far below any float, before it turns denormal, and what would never decay at all.
KERNEL_INLINE Doubles Settle(Doubles delayed)
{
    const Doubles magnitude = delayed < 0 ? -delayed : delayed;
    return ((magnitude > 1e-60) & (magnitude < 1e60)) ? delayed : Doubles{};
}

/// Filters `frames` in place, taking each later section's past inputs to be the past outputs of the one before.
template <size_t kCount>
void RunSections(const double* taps, double* delays, size_t rowLength, Doubles* frames, size_t count)
{
    const auto inputRow = [=](size_t section) { return delays + section * kBiQuadDelayRows * rowLength; };
    const auto outputRow = [=](size_t section) { return inputRow(section) + 2 * rowLength; };
    Doubles c[kCount][kBiQuadTapRows];
    for (size_t s = 0; s < kCount; ++s) {
        for (size_t row = 0; row < kBiQuadTapRows; ++row)
            c[s][row] = Load(taps + (s * kBiQuadTapRows + row) * rowLength);
    }
    Doubles last[kCount + 1], beforeLast[kCount + 1];
    for (size_t s = 0; s <= kCount; ++s) {
        const double* row = s == 0 ? inputRow(0) : outputRow(s - 1);
        last[s] = Load(row);
        beforeLast[s] = Load(row + rowLength);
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

    const auto keep = [&](double* row, size_t signal) {
        Store(row, Settle(last[signal]));
        Store(row + rowLength, Settle(beforeLast[signal]));
    };
    for (size_t s = 0; s < kCount; ++s) {
        keep(inputRow(s), s);
        keep(outputRow(s), s + 1);
    }
}

inline void RunCascade(const BiQuadRows& rows, size_t firstChannel, bool fuse, Doubles* frames, size_t count)
{
    for (size_t section = 0; section < rows.sectionCount && count != 0;) {
        const size_t left = rows.sectionCount - section;
        const size_t fused = !fuse ? 1 : left <= 3 ? left : 2;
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
            // A change of taps may have edited a delay line, so neighbours agree on their past only two frames on.
            const size_t apart = done != 0 ? 0 : chunk < 2 ? chunk : 2;
            RunCascade(rows, first, false, frames, apart);
            RunCascade(rows, first, true, frames + apart, chunk - apart);
            ScatterLanes(frames, to, chunk);
        }
    }
}

} // namespace SignalPrimitives::KERNEL_SET
