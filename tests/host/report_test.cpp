/*
 * Checks the figures that a run reports: how CCallTimes sums up the lengths of calls, and the
 * exact JSON text that ToJson makes of a Report, empty and filled.
 */
#include "host/report.h"

#include <gtest/gtest.h>

#include <cmath>

namespace OrvaneHost {
namespace {

using Microseconds = CCallTimes::Duration;

TEST(Report, PercentileLeavesOutTheRareLongCall)
{
    CCallTimes times;
    // 999 calls of 1 to 999 µs; the hour added below is the thousandth. The 99th percentile is
    // thus the call of 990 µs, and up to 1000 is accepted, while the maximum has to be exact.
    for (int call = 1; call < 1000; ++call)
        times.Add(Microseconds(call));
    times.Add(std::chrono::hours(1));
    EXPECT_GE(times.Percentile(99).count(), 990);
    EXPECT_LE(times.Percentile(99).count(), 1000);
    EXPECT_EQ(times.Percentile(100), std::chrono::hours(1));
}

TEST(Report, IsOneJsonObject)
{
    // Without calls the mean has nothing to divide by and must still come out as 0.
    Report report{.rateHz = 44100};
    EXPECT_EQ(ToJson(report), R"({"frames": 0, "rate": 44100, "process_seconds": 0.000000000, )"
                              R"("call_us": {"mean": 0.000, "p99": 0.000, "max": 0.000}, "values": {}})"
                              "\n");

    // More than 32 bits can hold.
    report.frames = 5'000'000'000;
    report.calls.Add(Microseconds(10));
    report.calls.Add(Microseconds(30));
    // JSON has no NaN, so it becomes null.
    report.values = {{"Bars", std::vector<OrvaneSettings::FloatPair>{{0.5F, 1}, {NAN, 0}}}, {"Id", 3}};
    EXPECT_EQ(ToJson(report), R"({"frames": 5000000000, "rate": 44100, "process_seconds": 0.000040000, )"
                              R"("call_us": {"mean": 20.000, "p99": 30.000, "max": 30.000}, )"
                              R"("values": {"Bars": [[0.5, 1], [null, 0]], "Id": 3}})"
                              "\n");
}

} // namespace
} // namespace OrvaneHost
