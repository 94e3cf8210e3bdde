#include "apo/effects/application_identity.h"

#include "apo/identity.h"
#include "foundation/log.h"
#include "foundation/registry_helper.h"

#include <algorithm>
#include <cstring>

namespace OrvaneAPO {
namespace {

using namespace Win32Helper::RegistryHelper;

// Any application can write the name, so it need not be terminated.
std::u16string ToText(const ApplicationName& name)
{
    return {name.begin(), std::ranges::find(name, u'\0')};
}

class CRegistryAppReader {
public:
    CRegistryAppReader() { Ignore(OpenSubKey(CRegistryKey::LocalMachine(), kAudioApplicationPath, m_key)); }

    /// Nothing when the key or the value cannot be read; a missing value is false.
    std::optional<bool> ReadProcessSystemSounds() const
    {
        std::uint32_t value = 0;
        bool missing = false;
        if (!m_key.IsOpen() || Failed(TryGetDwValue(m_key, u"ProcessSystemSounds", value, missing)))
            return std::nullopt;
        return value != 0;
    }

    std::optional<ApplicationKind> ReadForcedType() const
    {
        std::uint32_t value = 0;
        bool missing = false;
        if (!m_key.IsOpen() || Failed(TryGetDwValue(m_key, u"ForcedType", value, missing)) || missing)
            return std::nullopt;
        return ApplicationKind{value};
    }

    Result ReadData(ApplicationIdentity& application) const
    {
        CRegistryKey data;
        std::uint32_t processId = 0;
        ApplicationName path{};
        std::uint32_t type = 0;
        bool missing = false;
        RETURN_IF_FAILED(OpenSubKey(m_key, u"Data", data));
        RETURN_IF_FAILED(GetDwValue(data, u"PID", processId));
        RETURN_IF_FAILED(GetStringValue(data, u"FullPath", path));
        RETURN_IF_FAILED(TryGetDwValue(data, u"Type", type, missing));
        application = {ToText(path), ApplicationKind{type}};
        return Result::Ok;
    }

private:
    CRegistryKey m_key;
};

bool IsExtensible(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return false;
    if (format.cbSize >= Platform::kExtensibleExtraBytes)
        return true;
    Ignore(ReportError("WaveFormatEx::IsExtensible", Result::InvalidParameter,
                       u"WaveFormatEx has an invalid cbSize (%d)", std::uint16_t{format.cbSize}));
    return false;
}

template <class Extended>
std::optional<Extended> AsExtended(const WAVEFORMATEX& format)
{
    if (!IsExtensible(format) || format.cbSize != kExtraBytes<Extended>)
        return std::nullopt;
    // A copy, since a wave format may lie at any address.
    Extended extended;
    std::memcpy(&extended, &format, sizeof(extended));
    return extended.signature == kExtendedFormatSignature ? std::optional(extended) : std::nullopt;
}

ApplicationKind KindOfName(std::u16string_view name)
{
    if (name == u"System")
        return ApplicationKind::System;
    if (name == u"Communication")
        return ApplicationKind::Communication;
    return name == u"AudioPro" ? ApplicationKind::AudioPro : ApplicationKind::Ordinary;
}

template <class Extended>
std::u16string AnnounceName(const char16_t* detection, const Extended& format)
{
    std::u16string name = ToText(format.name);
    Log(LogLevel::Trace, detection);
    Log(LogLevel::Trace, u"CXPEAPOLFX::LockForProcessFull Name: %s", name);
    Log(LogLevel::Trace, u"CXPEAPOLFX::LockForProcessApplication PID : %d", format.processId);
    return name;
}

ApplicationIdentity Identify(const WAVEFORMATEX& format, const CRegistryAppReader& reader)
{
    const std::optional<bool> processSystemSounds = reader.ReadProcessSystemSounds();

    if (const auto extended = AsPidFormat(format)) {
        const std::u16string name = AnnounceName(u"Orvane WaveFormatExtensible_PID format detected", *extended);
        return {name, KindOfName(name)};
    }
    if (const auto extended = AsExtended<WaveFormatExtensibleApp>(format)) {
        const std::u16string name = AnnounceName(u"Orvane WaveFormatExtensibleApp detected", *extended);
        Log(LogLevel::Trace, u"CXPEAPOLFX::LockForProcessApplication Type : %d", extended->kind);
        return {name, extended->kind};
    }
    if (ApplicationIdentity current; processSystemSounds.has_value() && !Failed(reader.ReadData(current)))
        return current;

    Log(LogLevel::Trace, u"CXPEAPOLFX::LockForProcessNo Kestrin format, No Application Name and No PID");
    if (processSystemSounds.value_or(false))
        return {u"Default", ApplicationKind::Ordinary};
    return {u"System", ApplicationKind::System};
}

} // namespace

ApplicationIdentity IdentifyApplication(const WAVEFORMATEX& format)
{
    const CRegistryAppReader reader;
    ApplicationIdentity application = Identify(format, reader);
    application.kind = reader.ReadForcedType().value_or(application.kind);
    return application;
}

std::optional<WaveFormatExtensible_PID> AsPidFormat(const WAVEFORMATEX& format)
{
    return AsExtended<WaveFormatExtensible_PID>(format);
}

} // namespace OrvaneAPO
