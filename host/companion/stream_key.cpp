/*
 * Writes settings into a running stream's registry key, collects which of them concern that
 * stream, and marks them as modified together. `Open` comes first, as it learns the stream's kind,
 * which selects the modified set used by `Announce` and `DueSettings`.
 */
#include "host/companion/stream_key.h"

#include <utility>

namespace OrvaneHost {

using namespace OrvaneSettings;

Result CStreamKey::Open(const CRegistryKey& streams, std::u16string_view name)
{
    std::int32_t kind = 0;
    RETURN_IF_FAILED(Registry::OpenSubKey(streams, name, m_key));
    RETURN_IF_FAILED(m_io.ReadSetting(kOvSet_StreamOrvaneSettingsDevice, kind));
    m_name = name;
    m_kind = ClientKind{kind};
    return Result::Ok;
}

bool CStreamKey::Holds(SettingId id) const
{
    // The buffer is empty, so only a missing value counts as not held; a complaint about its size
    // still means that the value exists.
    Platform::ValueInfo info;
    return m_key.QueryValue(Describe(id).name, {}, info) != Platform::kErrorFileNotFound;
}

Result CStreamKey::Write(const Assignment& assignment)
{
    m_news[assignment.id] = Describe(assignment.id).target == m_kind;
    return OrvaneHost::Write(m_io, assignment);
}

Result CStreamKey::Announce()
{
    SetUpdate update;
    return UpdateModifiedSettingsBitset(m_key, ModifiedSetName(m_kind), std::exchange(m_news, {}), true, update);
}

SettingSet CStreamKey::DueSettings()
{
    SettingSet modified;
    Ignore(GetModifiedSettingsBitset(m_key, ModifiedSetName(m_kind), modified));

    // A communication stream is never told of a batch, whose setting is announced to the render clients only.
    const SettingId batch =
        m_kind == ClientKind::Capture ? kOvSet_CaptureBatchWriteState : kOvSet_RenderBatchWriteState;
    bool isInBatch = false;
    // While the batch setting itself is still marked modified, everything is due, so the stream
    // can learn that the batch has begun or ended.
    if (Describe(batch).target == m_kind && !modified[batch])
        Ignore(m_io.ReadSetting(batch, isInBatch));
    return isInBatch ? SettingSet() : modified;
}

} // namespace OrvaneHost
