// The settings of one audio stream, in a volatile key "Streams\<number>". The effect object creates it from the
// global, application and profile stores; the companion application opens it to change the running stream.
#pragma once

#include "platform/clock.h"
#include "settings/application.h"
#include "settings/notification_dispatcher.h"
#include "settings/registry/registry_settings.h"

namespace OrvaneSettings {

class COrvaneSettingsStreamRegistry final : public ARegistrySettings {
public:
    /// Destroys a stream that is still created, and closes one that is still open.
    ~COrvaneSettingsStreamRegistry() override { End(); }

    /// Registers a stream under the first free number, and starts to follow changes. A failure leaves no trace of it.
    Result Create(std::int32_t firstNumber, ClientKind client, std::u16string_view executablePath);

    /// Announces the stream's end and deletes its key. Does nothing when there is no stream.
    Result Destroy();

    /// Attaches to an existing stream. No thread follows it: changes of others show with its own reads and writes.
    Result Open(std::int32_t number);

    /// Lets go of the stream, whose key stays.
    Result Close();

    std::int32_t Number() const { return m_number; }
    Result IsPresent(bool& present) const;

    Result GetApplicationGUID(GUID& id) const override;
    Result GetProfileGUID(GUID& id) const override;
    Result GetDeviceGUID(GUID& id) const override;
    Result SetDeviceId(const GUID& id);

    /// For every processing call: an application becomes visible once it has played for three seconds on end.
    Result UpdateVisibility(std::uint32_t nowMs = Platform::TickCount());

    // Each copies all the settings of a store into the stream, and marks them modified.
    Result ApplyGlobalSettings();
    Result ApplyApplicationSettings();
    Result ApplyProfileSettings(const GUID& profile);

private:
    const char* ClassName() const override { return "COrvaneSettingsStreamRegistry"; }

    CRegistryName KeyName() const { return CRegistryName(u"%ld", m_number); }
    Result OpenKeys();
    Result CreateStreamKey();
    Result SetUp(ClientKind client, std::u16string_view executablePath);
    Result Attach();
    Result Apply(std::u16string_view storePath, SettingSource source);
    void MakeVisible();
    void DeleteStreamKey();
    void End();

    CRegistryKey m_streamsKey;
    CRegistryKey m_streamKey;
    CRegistryKey m_applicationsKey;
    CApplication m_application;
    CNotificationDispatcherRegistry m_dispatcher;
    std::int32_t m_number = 0;
    bool m_isCreated = false;

    bool m_isVisible = false;
    std::uint32_t m_lastCallMs = 0;
    std::uint32_t m_runStartMs = 0;
};

} // namespace OrvaneSettings
