// The settings that a graph fixes for a unit when it declares it.
#pragma once

#include "foundation/aligned_buffer.h"
#include "foundation/result.h"

namespace OrvaneXPE2 {

/// A copy of a unit's static-settings record: a plain structure whose first member is its own 64-bit size.
class CSBPStaticSettings {
public:
    /// Copies the record; a failure keeps the one held before.
    Result SetSettings(const void* record);

    /// The record, or null when the graph gave none, or one too short to be a `Record`.
    template <class Record>
    const Record* Get() const
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        return m_record.size() >= sizeof(Record) ? reinterpret_cast<const Record*>(m_record.data()) : nullptr;
    }

private:
    Common::AlignedVector<std::byte> m_record;
};

} // namespace OrvaneXPE2
