/*
 * Opens the settings stores and routes each setting to the one its catalogue row names, then to
 * the streams being followed. `Open` must succeed before the rest is used, since it opens the keys
 * and finds the endpoint's device. `FindNewStream` adds streams to the list that `Set` writes to
 * and `Get` asks first. A value written to a stream is not yet announced: that takes a call of the
 * stream's own `Announce`.
 */
#include "host/companion/companion.h"

#include "foundation/guid_text.h"
#include "host/files/files.h"

#include <algorithm>

namespace OrvaneHost {
namespace {

using namespace OrvaneSettings;

Outcome Check(Result result, const char* verb, std::u16string_view object)
{
    return Failed(result) ? Failure("cannot %s %s: %s", verb, object, Common::GetErrorCodeName(result)) : Outcome();
}

} // namespace

Outcome CCompanion::Open(std::u16string_view application, FormFactor formFactor, const std::u16string& hardwareId)
{
    RETURN_IF_PROBLEM(Check(OpenStores(application), "open", u"the settings"));
    return Check(m_devices->FindDevice(formFactor, hardwareId.c_str(), m_endpointDevice), "find", u"the device");
}

Outcome CCompanion::ImportProfile(std::string_view fileName)
{
    // For the reason, should the file not be there.
    if (std::error_code error; !std::filesystem::exists(PathOf(fileName), error))
        RETURN_IF_PROBLEM(CInputFile().Open(fileName));
    if (Failed(m_profile.ImportSettings(PathOf(fileName))))
        return Failure("cannot import '%s': it is not a readable preset file", fileName);
    return {};
}

Outcome CCompanion::Set(std::span<const Assignment> assignments)
{
    // Device settings come last, since the others may choose the device.
    for (const bool ofDevice : {false, true}) {
        // Each pass keeps the given order, and the first failure ends the call with the earlier
        // writes left in place. `PlaybackDevice` reads the choice of device afresh for every
        // device setting, so a device chosen in the first pass receives the settings of the
        // second.
        for (const Assignment& assignment : assignments) {
            const SettingDescriptor& row = Describe(assignment.id);
            if ((row.source == SettingSource::Device) == ofDevice)
                RETURN_IF_PROBLEM(Check(SetOne(assignment), "write", row.name));
        }
    }
    return {};
}

Outcome CCompanion::Get(SettingId id, Value& value)
{
    const auto stream = std::ranges::find_if(m_streams, [&](const CStreamKey& key) { return key.Holds(id); });
    return Check(stream != m_streams.end() ? stream->Read(id, value) : Read(StoreOf(id), id, value), "read",
                 Describe(id).name);
}

Outcome CCompanion::FindNewStream(CStreamKey*& stream)
{
    stream = nullptr;
    std::vector<std::u16string> names;
    RETURN_IF_PROBLEM(Check(Registry::GetSubKeysInfo(m_streamsKey, names), "list", u"the streams"));
    for (const std::u16string& name : names) {
        if (std::ranges::find(m_streams, name, &CStreamKey::Name) == m_streams.end()) {
            // The list never moves its elements, so pointers handed out earlier stay valid as
            // streams are added. One call takes in one stream: if two are new, the second waits
            // for the next call.
            stream = &m_streams.emplace_back();
            return Check(stream->Open(m_streamsKey, name), "open", u"the stream's settings");
        }
    }
    return {};
}

Result CCompanion::OpenStores(std::u16string_view application)
{
    CRegistryKey applications;
    CApplication entry;
    RETURN_IF_FAILED(OpenSettingsKey(kApplicationsKey, applications));
    // The application's store lies under the key that its registration yields, so it can be opened
    // only after `Register`.
    RETURN_IF_FAILED(entry.Register(applications, application));
    RETURN_IF_FAILED(Registry::OpenSubKey(entry.Key(), kStoreKey, m_applicationKey));
    RETURN_IF_FAILED(OpenSettingsKey(kGlobalStoreKey, m_globalKey));
    RETURN_IF_FAILED(OpenSettingsKey(kStreamsKey, m_streamsKey));
    RETURN_IF_FAILED(m_profile.OpenDefault());
    return CDeviceManagerRegistry::CreateInstance(m_devices);
}

Result CCompanion::SetOne(const Assignment& assignment)
{
    // The store first: a stream that is told of a new base goes there to read it.
    RETURN_IF_FAILED(Write(StoreOf(assignment.id), assignment));
    for (CStreamKey& stream : m_streams)
        RETURN_IF_FAILED(stream.Write(assignment));
    return Result::Ok;
}

AOrvaneSettingsBase& CCompanion::StoreOf(SettingId id)
{
    switch (Describe(id).source) {
    case SettingSource::Profile:
        return m_profile;
    case SettingSource::Application:
        return m_application;
    case SettingSource::Device:
        return PlaybackDevice();
    default:
        return m_global;
    }
}

// Only playback has device settings. A device that was chosen by hand stands in for the endpoint's.
AOrvaneSettingsBase& CCompanion::PlaybackDevice()
{
    bool isManual = false;
    Ignore(m_global.ReadSetting(kOvSet_OrvaneRenderManualDeviceState, isManual));
    if (!isManual)
        return *m_endpointDevice;

    std::u16string text;
    GUID id{};
    AOrvaneSettingsBaseDevice* device = nullptr;
    Ignore(m_global.ReadSetting(kOvSet_OrvaneRenderManualDeviceId, text));
    Ignore(Common::GUID::StringToGuid(text, id));
    // An identifier that matches no known device falls back to the endpoint's device, so the
    // caller gets a store either way.
    return Failed(m_devices->FindDevice(id, device)) ? *m_endpointDevice : *device;
}

} // namespace OrvaneHost
