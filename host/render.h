// A run of the host: a file through the component's effects, into another.
#pragma once

#include "host/options.h"
#include "host/report.h"

#include <atomic>

namespace OrvaneHost {

/// Gives up once `isInterrupted` is set. After a problem the output file is as it was.
Outcome Render(const Options& options, const std::atomic<bool>& isInterrupted, Report& report);

} // namespace OrvaneHost
