/*
 * Drives one client through its settings and audio: test values go into the stream's registry key
 * and the device's store, the client loads them, and audio then passes through it in short
 * buffers. The constructor writes before it locks, so that the load finds the values, then drains
 * the marks that the writes left and takes the device's values out of the store again. Lock
 * replaces the kept spec, from which later calls take the channel counts, the buffer length, the
 * device and the set of marks to look at.
 */
#include "tests/clients/test_stream.h"

#include "settings/registry/modification_sets.h"

#include <cmath>

namespace Testing {
namespace {

// Whatever is neither capture nor communication counts as Render, so system, professional and
// endpoint streams share one set of marks.
ClientKind KindOf(EClientType type)
{
    return type == EClientType::Capture               ? ClientKind::Capture
           : type == EClientType::RenderCommunication ? ClientKind::Communication
                                                      : ClientKind::Render;
}

} // namespace

Result Setting::WriteTo(AOrvaneSettingsBase& store) const
{
    return std::visit(
        [&]<class T>(const T& held) {
            // A number is held as a double whatever its setting, so the described type picks the
            // overload here: 0.5 becomes true for a Boolean and 1.9 becomes 1 for an Integer.
            // Arrays and strings are written as they are held.
            if constexpr (!std::same_as<T, double>)
                return store.WriteSetting(id, held);
            else if (Describe(id).type == ValueType::Boolean)
                return store.WriteSetting(id, held != 0);
            else if (Describe(id).type == ValueType::Integer)
                return store.WriteSetting(id, static_cast<std::int32_t>(held));
            else
                return store.WriteSetting(id, static_cast<float>(held));
        },
        value);
}

Settings operator+(Settings first, const Settings& second)
{
    // The second list goes last, so where both name a setting, its value is the one written last.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

WAVEFORMATEXTENSIBLE FloatFormat(std::uint32_t mask, std::uint32_t rate)
{
    // Each bit of the mask is a speaker: 0x3F has six, which gives frames of 24 bytes and
    // 1,152,000 bytes a second at 48 kHz.
    const auto channels = static_cast<std::uint16_t>(std::popcount(mask));
    const auto frameBytes = static_cast<std::uint16_t>(channels * sizeof(float));
    return {
        {WAVE_FORMAT_EXTENSIBLE, channels, rate, rate * frameBytes, frameBytes, 32, Platform::kExtensibleExtraBytes},
        {32},
        mask,
        Platform::kSubFormatIeeeFloat};
}

CTestStream::CTestStream(const StreamSpec& spec, const Settings& settings) : m_spec(spec)
{
    EXPECT_OK(m_source.Create(1, KindOf(spec.type), u"player.exe"));
    EXPECT_OK(CDeviceManagerRegistry::CreateInstance(m_devices));
    EXPECT_OK(CreateClient(spec.type, m_client));
    EXPECT_OK(m_client->Init());

    Write(settings);
    // The device's share was also written to the stream just before; this second copy goes to the
    // device's own store and must be there before Lock.
    WriteToDevice(OfDevice(settings));
    Lock(spec);
    Drain();
    ForgetDeviceValues(spec, settings);
}

void CTestStream::Lock(const StreamSpec& spec)
{
    // Kept before anything else, since Device, Inputs and Outputs answer from it. A stream can be
    // locked again with another spec.
    m_spec = spec;
    EXPECT_OK(m_client->SetStreamFormat(FloatFormat(spec.input, spec.rate), FloatFormat(spec.output, spec.rate)));
    m_client->SetSettingsSource(&m_source);
    m_client->SetDeviceManager(m_devices.get());
    EXPECT_OK(m_client->LoadSignalProcessingSettings());
    m_client->SetDeviceGuid(spec.device);
    EXPECT_OK(m_client->UpdateDevice());
}

AOrvaneSettingsBaseDevice& CTestStream::Device()
{
    AOrvaneSettingsBaseDevice* device = nullptr;
    EXPECT_OK(m_devices->FindDevice(m_spec.device, device));
    return *device;
}

void CTestStream::WriteToDevice(const Settings& settings)
{
    for (const Setting& setting : settings)
        EXPECT_OK(setting.WriteTo(Device()));
}

void CTestStream::Write(const Settings& settings)
{
    for (const Setting& setting : settings)
        EXPECT_OK(setting.WriteTo(m_source)) << "setting " << setting.id;
}

SettingSet CTestStream::Modified() const
{
    SettingSet set;
    EXPECT_OK(GetModifiedSettingsBitset(Key().Key(), ModifiedSetName(KindOf(m_spec.type)), set));
    // Marks outside the control settings of the stream's kind are masked out, so Drain does not
    // wait for them.
    return set & ControlSettingsOf(KindOf(m_spec.type));
}

bool CTestStream::IsModified(SettingId id) const
{
    return Modified()[id];
}

void CTestStream::Drain()
{
    // A last update takes what the others found changed on their way.
    bool wasEmpty = false;
    // The set is read before each update, so one more update follows the look that finds it empty:
    // a setting taken by the first update costs two. The bound turns a mark that is never taken
    // into a failure instead of a hang.
    for (int update = 0; update < 100 && !wasEmpty; ++update) {
        wasEmpty = Modified().none();
        EXPECT_OK(m_client->UpdateSignalProcessingSettings());
    }
    EXPECT_TRUE(wasEmpty) << "never taken: " << Modified();
}

void CTestStream::Change(const Settings& settings)
{
    Write(settings);
    Drain();
}

Channels CTestStream::Run(const Channels& input)
{
    const Signal samples = Interleaved(input);
    const std::size_t frames = input[0].size();
    // 480 frames at 48 kHz and 441 at 44.1 kHz. The last buffer is shorter where the input is no
    // multiple: 500 frames at 48 kHz go as 480 and 20. The length comes from the first channel, so
    // there must be one.
    const std::size_t period = m_spec.rate / 100;
    Signal output(frames * Outputs());
    for (std::size_t done = 0; done < frames; done += period)
        EXPECT_OK(
            m_client->Process(&output[done * Outputs()], &samples[done * Inputs()], std::min(period, frames - done)));
    return Deinterleaved(output, Outputs());
}

void CTestStream::RunSilence(std::size_t frames)
{
    Run(Channels(Inputs(), Signal(frames)));
}

std::vector<double> CTestStream::GainsDb(double hz, std::initializer_list<std::size_t> channels, double levelDb,
                                         double settleSec)
{
    // By default 7200 frames settle and 4800 are measured at 48 kHz, 25 buffers in all. Those are
    // ordinary Process calls, so settings still marked can be taken up while the tone plays.
    const std::size_t measured = m_spec.rate / 10;
    const std::size_t frames = measured + static_cast<std::size_t>(settleSec * m_spec.rate);
    Channels input(Inputs(), Signal(frames));
    for (const std::size_t channel : channels)
        input[channel] = Sine(frames, hz, m_spec.rate, std::pow(10, levelDb / 20));

    std::vector<double> gainsDb;
    for (const Signal& output : Run(input))
        gainsDb.push_back(ToneDb(Tail(output, measured), hz, m_spec.rate) - levelDb);
    return gainsDb;
}

std::span<const float> Tail(const Signal& signal, std::size_t frames)
{
    // A view into the signal, which must outlive it and hold at least that many frames.
    return std::span(signal).last(frames);
}

Settings OfDevice(const Settings& settings)
{
    Settings ofDevice;
    std::ranges::copy_if(settings, std::back_inserter(ofDevice),
                         [](const Setting& setting) { return Describe(setting.id).source == SettingSource::Device; });
    return ofDevice;
}

void ForgetDeviceValues(const StreamSpec& spec, const Settings& settings)
{
    const Settings ofDevice = OfDevice(settings);
    // Without device settings the store stays untouched, its database id included.
    if (ofDevice.empty())
        return;
    const bool isSpeakers = spec.device == kSpeakers;
    const CRawKey store(isSpeakers ? "Devices\\Speakers\\" + kSpeakersText + "\\Store"
                                   : "Devices\\Headphones\\" + kNullGuidText + "\\Store");
    for (const Setting& setting : ofDevice) {
        // The results are dropped because a value may not be there, such as a count beside a plain
        // number.
        static_cast<void>(store.Key().DeleteValue(Describe(setting.id).name));
        static_cast<void>(store.Key().DeleteValue(Describe(setting.id).name + std::u16string(u"Count")));
    }
    // Written after the deletions, so that the id is there even if the loop has just removed it.
    store.SetDword("kOvSet_Device3DDatabaseId", isSpeakers ? 1 : 0);
}

} // namespace Testing
