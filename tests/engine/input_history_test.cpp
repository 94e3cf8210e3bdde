// The recent past of a unit's input, against a plain record of what was pushed.

#include "engine/framework/input_history.h"
#include "tests/support/heap_probe.h"
#include "tests/support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace OrvaneXPE2 {
namespace {

using namespace Testing;

constexpr std::size_t kBlock = 8;

/// A history beside all that has been pushed into it since it last started from silence, oldest first.
struct Recorded {
    Recorded(std::size_t historyLength, Recorded* previous)
        : length(historyLength), history(kBlock, historyLength, previous ? &previous->history : nullptr)
    {}

    void Push(std::size_t count)
    {
        for (std::size_t block = 0; block < count; ++block) {
            const Signal samples = Noise(kBlock, static_cast<unsigned>(++seed));
            history.Push(samples);
            heard.insert(heard.end(), samples.begin(), samples.end());
        }
    }

    void Clear()
    {
        history.Clear();
        heard.clear();
    }

    /// Takes over from `previous` as much as the shorter of the two keeps.
    void Inherit(Recorded& previous)
    {
        history.Inherit();
        const std::size_t kept = std::min(KeptLength(), previous.KeptLength());
        heard.assign(previous.heard.end() - static_cast<std::ptrdiff_t>(std::min(kept, previous.heard.size())),
                     previous.heard.end());
        seed = previous.seed;
    }

    std::size_t KeptLength() const { return ((length + kBlock - 1) / kBlock + 1) * kBlock; }

    /// What was pushed `delay` floats before the start of the current block, or silence before all that was.
    float Heard(std::size_t delay, std::size_t index) const
    {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(heard.size()) - static_cast<std::ptrdiff_t>(kBlock) -
                                  static_cast<std::ptrdiff_t>(delay) + static_cast<std::ptrdiff_t>(index);
        return at < 0 ? 0 : heard[static_cast<std::size_t>(at)];
    }

    /// Every window that a reader may ask for gives what was pushed, and the audible blocks are never too few.
    void Check() const
    {
        for (std::size_t delay = 1; delay <= length; ++delay) {
            const std::span<const float> window = history.Delayed(delay);
            ASSERT_EQ(window.size(), kBlock);
            for (std::size_t index = 0; index < kBlock; ++index)
                ASSERT_EQ(window[index], Heard(delay, index)) << "delay " << delay << ", float " << index;
        }
        const std::span<const float> frame = history.Frame();
        for (std::size_t index = 0; index < 2 * kBlock; ++index)
            ASSERT_EQ(frame[index], Heard(kBlock, index)) << "frame, float " << index;
        for (std::size_t delay = history.AudibleBlocks() * kBlock; delay <= length; ++delay)
            for (std::size_t index = 0; index < kBlock; ++index)
                ASSERT_EQ(Heard(delay, index), 0) << "delay " << delay << " is heard but counted as silence";
    }

    std::size_t length;
    CInputHistory history;
    std::vector<float> heard;
    std::size_t seed = 0;
};

TEST(InputHistory, GivesWhatWasPushedAndSilenceForAllBeforeIt)
{
    // Every ring is first made of NaNs, and a retired one is full of old audio: no window may show either.
    const CScribbledHeap scribbled;
    for (const std::size_t length : {std::size_t{5}, 8 * kBlock - 3, 8 * kBlock}) {
        SCOPED_TRACE(testing::Message() << "history of " << length);
        Recorded recorded(length, nullptr);
        for (const std::size_t pushes : {1, 1, 2, 7, 13}) {
            recorded.Push(pushes);
            recorded.Check();
        }
        recorded.Clear();
        for (const std::size_t pushes : {1, 1, 3, 11}) {
            recorded.Push(pushes);
            recorded.Check();
        }
    }
}

TEST(InputHistory, ASuccessorHearsOnlyTheNewestOfWhatItsPredecessorHeard)
{
    const CScribbledHeap scribbled;
    struct Case {
        const char* name;
        std::size_t before, after; ///< the lengths of the two histories
        std::size_t pushed;        ///< blocks since the first one last started from silence
    };
    static constexpr Case kCases[] = {
        {"a longer one, in a ring of its own", 3 * kBlock, 9 * kBlock - 2, 20},
        {"a longer one, after a clear", 3 * kBlock, 9 * kBlock - 2, 2},
        {"a shorter one, in the same ring", 9 * kBlock, 3 * kBlock + 1, 30},
        {"a shorter one, after a clear", 9 * kBlock, 3 * kBlock + 1, 1},
        {"a shorter one, hearing less than it keeps", 9 * kBlock, 5 * kBlock, 2},
        {"a longer one, in the ring that a shorter one took over", 3 * kBlock, 5 * kBlock + 1, 20},
    };
    for (const Case& each : kCases) {
        SCOPED_TRACE(each.name);
        // The first history keeps a ring of its own that is longer than it needs, as one that took over from a longer
        // one does.
        Recorded first(9 * kBlock, nullptr);
        first.Push(25);
        auto previous = std::make_unique<Recorded>(each.before, &first);
        previous->Inherit(first);
        previous->Push(25);
        previous->Clear();
        previous->Push(each.pushed);
        Recorded next(each.after, previous.get());
        next.Inherit(*previous);
        previous.reset();
        next.Check();
        for (std::size_t push = 0; push < 12; ++push) {
            next.Push(1);
            next.Check();
        }
    }
}

} // namespace
} // namespace OrvaneXPE2
