/*
 * Pins down how CEvent behaves: a signal lasts until one wait takes it, repeated signals merge
 * into one, and WaitForEither tells which of two events woke it. A duplicate shares the signal and
 * keeps working after its source is closed. The fixture opens two events for each test.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace Platform {
namespace {

using namespace std::chrono_literals;

struct Event : testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(first.Create(), kErrorSuccess);
        ASSERT_EQ(second.Create(), kErrorSuccess);
    }

    CEvent first;
    CEvent second;
};

TEST_F(Event, SignalsDoNotAddUpAndEachWaitTakesOne)
{
    EXPECT_FALSE(first.Wait(5ms));
    // Set before the first event, which is still reported first when both are signalled.
    second.Set();
    first.Set();
    first.Set();

    EXPECT_EQ(WaitForEither(first, second), WaitOutcome::First);
    EXPECT_EQ(WaitForEither(first, second), WaitOutcome::Second);
    EXPECT_FALSE(first.Wait(0ms));
    EXPECT_FALSE(second.Wait(0ms));
}

TEST_F(Event, WakesAnotherThreadUntilItIsToldToStop)
{
    CEvent answer;
    ASSERT_EQ(answer.Create(), kErrorSuccess);
    std::thread waiter([&] {
        while (WaitForEither(first, second) == WaitOutcome::Second)
            answer.Set();
    });
    // Each round waits for its answer before the next Set, as two signals in a row would merge.
    // The 10 s only bound a hang.
    for (int round = 0; round < 100; ++round) {
        second.Set();
        EXPECT_TRUE(answer.Wait(10s));
    }
    first.Set();
    waiter.join();
}

TEST_F(Event, ADuplicateSharesTheSignalAndOutlivesItsSource)
{
    ASSERT_EQ(second.Duplicate(first.Handle()), kErrorSuccess);
    second.Set();
    EXPECT_TRUE(first.Wait(0ms));

    first.Set();
    // Kept from before Close, to have a handle that no longer names an event.
    EventHandle stale = first.Handle();
    first.Close();
    EXPECT_TRUE(second.Wait(0ms));

    EXPECT_EQ(WaitForEither(first, second), WaitOutcome::Failed);
    EXPECT_EQ(second.Duplicate(stale), kErrorInvalidHandle);
    // The failed Duplicate has also given up the event that was open before.
    EXPECT_FALSE(second.IsOpen());
}

} // namespace
} // namespace Platform
