// Responses that are kept compressed and unpacked a piece at a time, so that installing a long one costs an audio
// call no more than a few pieces.
#pragma once

#include "foundation/result.h"

#include <memory>
#include <span>

namespace OrvaneXPE2 {

/// Immutable, so that any number of streams can read one at once.
class APackedTaps {
public:
    /// One pass over the taps, in order.
    class AReader {
    public:
        virtual ~AReader() = default;

        /// The next `taps.size()` taps. A failure means that the data is damaged; it is reported.
        virtual Result Read(std::span<float> taps) = 0;
    };

    virtual ~APackedTaps() = default;

    virtual std::size_t Count() const = 0;
    virtual Result Open(std::unique_ptr<AReader>& reader) const = 0;
};

} // namespace OrvaneXPE2
