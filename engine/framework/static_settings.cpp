/*
 * Stores a private copy of a record whose length is read from the record's own first eight bytes.
 */
#include "engine/framework/static_settings.h"

#include <cstring>

namespace OrvaneXPE2 {

Result CSBPStaticSettings::SetSettings(const void* record)
{
    constexpr std::string_view kContext = "OrvaneXPE2::CSBPStaticSettings::SetSettings";
    std::uint64_t size = 0;
    std::memcpy(&size, record, sizeof(size));
    if (size < sizeof(size))
        return ReportError(kContext, Result::InvalidParameter, u"Invalid initialization settings size");

    const auto* bytes = static_cast<const std::byte*>(record);
    // The new vector is complete before it is assigned, so a failed allocation leaves m_record
    // untouched.
    return CatchOutOfMemory(kContext, [&] { m_record = Common::AlignedVector<std::byte>(bytes, bytes + size); });
}

} // namespace OrvaneXPE2
