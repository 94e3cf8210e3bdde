/*
 * Tracks which settings have been read and whether a later reading differed, and joins that with
 * the modification marks of the source. `Consume` clears both records before a setting is offered,
 * so that readings made during the offer are noted afresh. Without a source, nothing is marked
 * there.
 */
#include "clients/client_settings.h"

#include <algorithm>
#include <utility>

namespace OrvaneClients {
namespace {

template <ScalarValue T>
Result CopyAs(AOrvaneSettingsBase& from, CClientSettings& to, SettingId id)
{
    T value{};
    RETURN_IF_FAILED(from.ReadSetting(id, value));
    return to.Write(id, value);
}

} // namespace

bool IsInRanges(SettingId id, std::span<const SettingRange> ranges)
{
    return std::ranges::any_of(ranges, [id](SettingRange range) { return id >= range.first && id <= range.last; });
}

Result CClientSettings::CopyFrom(AOrvaneSettingsBase& other, SettingId id)
{
    switch (Describe(id).type) {
    case ValueType::Boolean:
        return CopyAs<bool>(other, *this, id);
    case ValueType::Integer:
        return CopyAs<std::int32_t>(other, *this, id);
    default:
        return CopyAs<float>(other, *this, id);
    }
}

SettingId CClientSettings::NextModified(ClientKind kind, const SettingSet& shared)
{
    SettingId marked = kNoSetting;
    if (!m_source || Failed(m_source->GetNextModified(kind, SettingClass::Control, marked)))
        marked = kNoSetting;

    // The lower id wins: with 40 marked and 12 owed, 12 comes first. With nothing marked the
    // search runs up to `kNoSetting`, which must therefore lie above every real id.
    if (const SettingSet owed = m_changed & shared; owed.any()) {
        for (SettingId id{}; id < marked; id = OffsetSetting(id, 1)) {
            if (owed[id])
                return id;
        }
    }
    return marked;
}

void CClientSettings::Consume(SettingId id)
{
    m_read.reset(id);
    m_changed.reset(id);
    if (m_source)
        Ignore(m_source->IgnoreModification(id));
}

void CClientSettings::ForgetReadings()
{
    m_read.reset();
    m_changed.reset();
}

void CClientSettings::UpdateVisibility()
{
    if (m_source)
        Ignore(m_source->UpdateVisibility());
}

Result CClientSettings::SetDeviceId(const GUID& id)
{
    return m_source ? m_source->SetDeviceId(id) : Result::Unavailable;
}

void CClientSettings::NoteReading(SettingId id, std::uint64_t reading)
{
    // The first reading after `Consume` or `ForgetReadings` is only stored. Readings of 5, 5 and 6
    // mark the setting as changed at the third.
    if (std::exchange(m_readings[id], reading) != reading && m_read[id])
        m_changed.set(id);
    m_read.set(id);
}

} // namespace OrvaneClients
