// A stopwatch on the performance counter, with running statistics.
#pragma once

#include "foundation/result.h"

#include <optional>

namespace Common {

class CBenchmark {
public:
    /// All in counter ticks.
    struct Statistics {
        std::int64_t last = 0;
        std::int64_t total = 0;
        std::int64_t minimum = 0;
        std::int64_t maximum = 0;
        std::uint64_t count = 0;

        void Add(std::int64_t interval);
    };

    void Start();

    /// Adds the interval since `Start` to the statistics, which a failure leaves as they were.
    Result Stop();

    const Statistics& GetStatistics() const { return m_statistics; }

private:
    std::optional<std::int64_t> m_start;
    Statistics m_statistics;
};

} // namespace Common
