/*
 * Builds a stream's registry key, fills it from the stores, and takes it down again. `Create`
 * makes a key through `SetUp`, while `Open` joins an existing one through `Attach`. `m_isCreated`
 * records which of them succeeded, so that `End` either deletes the key or merely closes it. Both
 * begin with `End`, so one object can serve several streams in turn. Teardown still needs the
 * keys, the application and the dispatcher, which is why `Close` comes last.
 */
#include "settings/stream_settings.h"

#include "foundation/guid_text.h"
#include "foundation/log.h"

namespace OrvaneSettings {
namespace {

constexpr std::uint32_t kLongestPauseMs = 100;
constexpr std::uint32_t kVisibleAfterMs = 3000;

constexpr auto kSyncEnabled = COrvaneSettingsIOBaseRegistry::Sync::Enabled;

} // namespace

Result COrvaneSettingsStreamRegistry::Create(std::int32_t firstNumber, ClientKind client,
                                             std::u16string_view executablePath)
{
    End();
    m_number = firstNumber;
    const Result result = CatchOutOfMemory("OrvaneSettings::COrvaneSettingsStreamRegistry::Create",
                                           [&] { return SetUp(client, executablePath); });
    // `DeleteStreamKey` needs `m_io` and the open keys, so it precedes `Close`. No `StreamRemoved`
    // is sent, because `StreamAdded` has not been sent either.
    if (Failed(result)) {
        DeleteStreamKey();
        Ignore(Close());
        return result;
    }
    m_isCreated = true;
    m_dispatcher.StreamAdded(m_application.Id(), m_number);
    return Result::Ok;
}

Result COrvaneSettingsStreamRegistry::Destroy()
{
    if (m_streamKey.IsOpen())
        m_dispatcher.StreamRemoved(m_application.Id(), m_number);
    DeleteStreamKey();
    return Close();
}

Result COrvaneSettingsStreamRegistry::Open(std::int32_t number)
{
    End();
    m_number = number;
    const Result result =
        CatchOutOfMemory("OrvaneSettings::COrvaneSettingsStreamRegistry::Open", [this] { return Attach(); });
    if (Failed(result))
        Ignore(Close());
    return result;
}

Result COrvaneSettingsStreamRegistry::Close()
{
    // `m_io` was made from `m_streamKey`, so it goes before that key closes. `m_number` is kept,
    // and `Number` still gives the last stream's.
    m_io.reset();
    m_streamKey.Close();
    m_application.Close();
    m_dispatcher.Close();
    m_streamsKey.Close();
    m_applicationsKey.Close();
    m_isCreated = false;
    return Result::Ok;
}

Result COrvaneSettingsStreamRegistry::IsPresent(bool& present) const
{
    CRegistryKey key;
    const Result result = Registry::OpenSubKey(m_streamsKey, KeyName(), key);
    // A missing key is an answer, not a failure: `present` is false and the result `Ok`. Other
    // errors also set false, but are returned.
    present = !Failed(result);
    if (present || result == Result::NotFound)
        return Result::Ok;
    Log(LogLevel::Trace, u"Error when open regkey %ld (error: %d) !", m_number, result);
    return result;
}

Result COrvaneSettingsStreamRegistry::GetApplicationGUID(GUID& id) const
{
    id = m_application.Id();
    return Result::Ok;
}

Result COrvaneSettingsStreamRegistry::GetProfileGUID(GUID& id) const
{
    return Registry::GetGuidValue(m_application.Key(), kProfileIdValue, id);
}

Result COrvaneSettingsStreamRegistry::GetDeviceGUID(GUID& id) const
{
    return Registry::GetGuidValue(m_streamKey, kDeviceIdValue, id);
}

Result COrvaneSettingsStreamRegistry::SetDeviceId(const GUID& id)
{
    return Registry::SetGuidValue(m_streamKey, kDeviceIdValue, id);
}

Result COrvaneSettingsStreamRegistry::UpdateVisibility(std::uint32_t nowMs)
{
    if (m_isVisible || !m_io)
        return Result::Ok;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFB to 5 it gives
    // 10. With a first call at 50000 and one every 10 ms, the run starts at 50000; 53000 is not
    // yet past the limit, and 53010 makes the application visible.
    if (nowMs - m_lastCallMs > kLongestPauseMs)
        m_runStartMs = nowMs;
    if (nowMs - m_runStartMs > kVisibleAfterMs) {
        Log(LogLevel::Trace, u"TimeDiff: %li", nowMs - m_runStartMs);
        MakeVisible();
    }
    m_lastCallMs = nowMs;
    return Result::Ok;
}

Result COrvaneSettingsStreamRegistry::ApplyGlobalSettings()
{
    return Apply(kGlobalStoreKey, SettingSource::Global);
}

Result COrvaneSettingsStreamRegistry::ApplyApplicationSettings()
{
    if (!m_io)
        return Report("ApplyApplicationSettings", Result::InvalidOperation);
    // From the application's key: with a long name, the path from the root would not fit.
    CRegistryKey store;
    RETURN_IF_FAILED(Registry::OpenSubKey(m_application.Key(), kStoreKey, store));
    return m_io->LoadParametersFromKey(store, SettingSource::Application, SettingSet().set());
}

Result COrvaneSettingsStreamRegistry::ApplyProfileSettings(const GUID& profile)
{
    return Apply(CRegistryName(u"%ls\\%ls\\%ls", kProfilesKey, Common::GUID::GuidToString(profile).data(), kStoreKey),
                 SettingSource::Profile);
}

Result COrvaneSettingsStreamRegistry::OpenKeys()
{
    RETURN_IF_FAILED(m_dispatcher.Open());
    RETURN_IF_FAILED(OpenSettingsKey(kApplicationsKey, m_applicationsKey));
    return OpenSettingsKey(kStreamsKey, m_streamsKey);
}

Result COrvaneSettingsStreamRegistry::CreateStreamKey()
{
    // Tries numbers until one is free: starting at 7 with 7 and 8 taken, it ends at 9. `KeyName`
    // reads `m_number`, so later calls find the key under the number that succeeded.
    for (;;) {
        const Result result = Registry::CreateSubKey(m_streamsKey, KeyName(), true, m_streamKey);
        if (result != Result::AlreadyExists)
            return result;
        m_streamKey.Close();
        // Adding as unsigned avoids signed overflow: 2147483647 is followed by -2147483648.
        m_number = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_number) + 1); // a tick count: it wraps
    }
}

Result COrvaneSettingsStreamRegistry::SetUp(ClientKind client, std::u16string_view executablePath)
{
    RETURN_IF_FAILED(OpenKeys());
    RETURN_IF_FAILED(CreateStreamKey());
    m_io = std::make_unique<COrvaneSettingsIOBaseRegistry>(m_streamKey, kSyncEnabled);
    m_io->ClearModifiedSettingsBitsets();

    // `Attach` reads this name back to find the application. `Register` must precede the steps
    // below, as `ApplyApplicationSettings` and `GetProfileGUID` use the application's key.
    RETURN_IF_FAILED(WriteSetting(kOvSet_StreamApplicationName, CApplication::NameOf(executablePath)));
    RETURN_IF_FAILED(m_application.Register(m_applicationsKey, executablePath));

    GUID profile{};
    RETURN_IF_FAILED(ApplyGlobalSettings());
    RETURN_IF_FAILED(ApplyApplicationSettings());
    RETURN_IF_FAILED(GetProfileGUID(profile));
    RETURN_IF_FAILED(ApplyProfileSettings(profile));
    Ignore(WriteSetting(kOvSet_StreamOrvaneSettingsDevice, static_cast<std::int32_t>(client)));

    // Last, so that the writes above wake nobody. The thread begins with a reading, and so misses nothing.
    return m_io->StartRegistrySync();
}

Result COrvaneSettingsStreamRegistry::Attach()
{
    RETURN_IF_FAILED(OpenKeys());
    RETURN_IF_FAILED(Registry::OpenSubKey(m_streamsKey, KeyName(), m_streamKey));
    // The modified marks are not cleared here, unlike in `SetUp`: the running stream may not have
    // worked them off yet.
    m_io = std::make_unique<COrvaneSettingsIOBaseRegistry>(m_streamKey, kSyncEnabled);

    std::u16string name;
    RETURN_IF_FAILED(ReadSetting(kOvSet_StreamApplicationName, name));
    return m_application.Open(m_applicationsKey, name);
}

Result COrvaneSettingsStreamRegistry::Apply(std::u16string_view storePath, SettingSource source)
{
    if (!m_io)
        return Report("Apply", Result::InvalidOperation);
    CRegistryKey store;
    RETURN_IF_FAILED(OpenSettingsKey(storePath, store));
    return m_io->LoadParametersFromKey(store, source, SettingSet().set());
}

void COrvaneSettingsStreamRegistry::MakeVisible()
{
    // Set before the registry calls, whose failures are ignored, so that later processing calls do
    // not repeat them. If the application was visible already, perhaps through another stream, it
    // is not announced again.
    m_isVisible = true;
    bool wasVisible = false;
    Ignore(Registry::GetBoolValue(m_application.Key(), kVisibilityValue, wasVisible));
    Ignore(Registry::SetDwValue(m_application.Key(), kVisibilityValue, 1));
    if (!wasVisible)
        m_dispatcher.ApplicationAdded(m_application.Id());
}

void COrvaneSettingsStreamRegistry::DeleteStreamKey()
{
    // The thread that follows the key is stopped before the key is deleted.
    if (m_io)
        m_io->StopRegistrySync();

    // If someone has deleted the key already, its number may be another stream's by now.
    Platform::KeyInfo info;
    // Asks through the handle still held, which fails once its key is deleted, even if a new key
    // has the same name.
    if (m_streamKey.QueryInfo(info) != Platform::kErrorSuccess)
        return;
    if (const Platform::ErrorNumber error = m_streamsKey.DeleteKey(KeyName()))
        Ignore(Common::ReportRaisedError("OrvaneSettings::COrvaneSettingsStreamRegistry::Destroy", error,
                                         "RegDeleteKeyExW"));
}

void COrvaneSettingsStreamRegistry::End()
{
    Ignore(m_isCreated ? Destroy() : Close());
}

} // namespace OrvaneSettings
