/*
 * Feeds known tick counts to the statistics, then checks how a stopwatch counts its intervals.
 */
#include "foundation/stopwatch.h"
#include "tests/support/log_capture.h"

namespace Common {
namespace {

TEST(Stopwatch, KeepsRunningStatistics)
{
    CBenchmark::Statistics statistics;
    for (const int ticks : {5, 3, 4})
        statistics.Add(ticks);
    EXPECT_EQ(std::tie(statistics.last, statistics.total, statistics.minimum, statistics.maximum, statistics.count),
              std::tuple(4, 12, 3, 5, 3u));
}

TEST(Stopwatch, CountsOnlyIntervalsThatWereStarted)
{
    CBenchmark stopwatch;
    // Without a Start before it, Stop fails and must record nothing, so the count below is 1, not
    // 2.
    EXPECT_EQ(stopwatch.Stop(), Result::ThirdPartyError);
    stopwatch.Start();
    EXPECT_OK(stopwatch.Stop());
    EXPECT_EQ(stopwatch.GetStatistics().count, 1u);
}

} // namespace
} // namespace Common
