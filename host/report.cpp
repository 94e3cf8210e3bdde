#include "host/report.h"

namespace OrvaneHost {
namespace {

/// The format takes the frames, the rate, the seconds in all, and the mean, 99th percentile and longest call.
std::string Figures(std::string_view format, const Report& report)
{
    const CCallTimes& calls = report.calls;
    return Formatted(format, report.frames, report.rateHz, std::chrono::duration<double>(calls.Total()).count(),
                     calls.Mean().count(), calls.Percentile(99).count(), calls.Longest().count());
}

} // namespace

std::string ToText(const Report& report)
{
    std::string text = Figures("frames: %llu\n"
                               "rate: %u\n"
                               "process_seconds: %.6f\n"
                               "call_us: mean %.1f, p99 %.1f, max %.1f\n",
                               report);
    for (const auto& [name, value] : report.values)
        text += name + ": " + ToJson(value) + '\n';
    return text;
}

std::string ToJson(const Report& report)
{
    std::string text = Figures(R"({"frames": %llu, "rate": %u, "process_seconds": %.9f, )"
                               R"("call_us": {"mean": %.3f, "p99": %.3f, "max": %.3f}, "values": {)",
                               report);
    // The names are the catalogue's, and need no escapes.
    for (const auto& [name, value] : report.values)
        text += (text.ends_with('{') ? "\"" : ", \"") + name + "\": " + ToJson(value);
    return text + "}}\n";
}

} // namespace OrvaneHost
