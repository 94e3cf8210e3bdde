// Any types, sizes and values in the settings stores and modification sets, under a running stream of each client, at
// any rate, in periods of any length, with the heap failing in a call that reads settings. Output must stay finite,
// bounded while what comes in is, and under the ceiling while the limiter is on; a call that reads no settings must
// not touch the heap; the stream must leave the stores alone; once it has played for a while nothing may wait or be
// made ready; and once all is put right it must sound like a stream that never saw any of it, without being reopened.
//
// The input chooses a stream, and then the steps that it is put through.
#include "engine/engine.h"
#include "settings/registry/modification_sets.h"
#include "settings/registry/stored_value.h"
#include "tests/clients/test_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/heap_probe.h"

#include <random>

namespace Testing {
namespace {

constexpr int kMaxSteps = 40;
constexpr double kCeiling = 32767.0 / 32768;
/// Far above what any settings in their bounds make of a full-scale input, far below what garbage looks like.
constexpr double kBound = 1e5;

/// The lengths of a stream's periods.
enum class EPeriods { Usual, Empty, Single, Odd, Varying };

/// A client and its settings, which, like an effect object, plays on whatever fails.
class CStream {
public:
    explicit CStream(const StreamSpec& streamSpec) : spec(streamSpec)
    {
        EXPECT_OK(CreateClient(spec.type, client));
        EXPECT_OK(client->Init());
        hasSettings = !Failed(source.Create(1, Kind(), u"player.exe"));
        if (hasSettings) {
            EXPECT_OK(OpenSettingsKey(CRegistryName(u"%ls\\%ld", kStreamsKey, source.Number()), key));
            MakeRoomForReadings();
        }
        EXPECT_TRUE(Lock(spec) || Lock({.type = spec.type}));
    }

    /// In the order in which an effect object locks its client.
    bool Lock(const StreamSpec& next)
    {
        if (Failed(client->SetStreamFormat(FloatFormat(next.input, next.rate), FloatFormat(next.output, next.rate))))
            return false;
        spec = next;
        Log(LogLevel::Trace, u"> client %d locked, 0x%X to 0x%X at %u Hz", spec.type, spec.input, spec.output,
            spec.rate);
        Ignore(client->Restart());
        client->SetDeviceManager(nullptr);
        m_devices.reset();
        Ignore(CDeviceManagerRegistry::CreateInstance(m_devices));
        client->SetSettingsSource(&source);
        client->SetDeviceManager(m_devices.get());
        Ignore(client->LoadSignalProcessingSettings());
        FollowDevice(spec.device);
        return true;
    }

    /// As an effect object does when its endpoint's device changes: in the processing call that follows.
    void FollowDevice(const GUID& device)
    {
        spec.device = device;
        client->SetDeviceGuid(device);
        Ignore(client->UpdateDevice());
    }

    ClientKind Kind() const { return client->Traits().kind; }

    /// The registry makes room for a reading the first time that it is written, as a system's registry does outside
    /// the process's heap: made first, what shows of the audio calls' heap calls is their own.
    void MakeRoomForReadings()
    {
        for (const SettingDescriptor& row : kCatalogue) {
            const bool isReading = row.type == ValueType::Float || row.type == ValueType::FloatArray;
            if (row.settingClass == SettingClass::Reported && row.IsPresent() && isReading)
                Ignore(source.WriteValue(row.id, row.type, row.defaultValue));
        }
    }

    /// Has the stream read its set now, so that nothing depends on when its thread does.
    void Notice() { Ignore(source.IgnoreModification(client->Traits().masterState)); }

    void ForgetMarks()
    {
        Ignore(SetModifiedSettingsBitset(key, ModifiedSetName(Kind()), {}));
        Notice();
    }

    /// Gives whether all marks were taken. A batch that is never ended keeps them waiting.
    bool TakeMarks()
    {
        SettingId next{};
        for (int update = 0; update < 80 && next != kNoSetting; ++update) {
            Ignore(source.GetNextModified(Kind(), SettingClass::Control, next));
            EXPECT_OK(client->UpdateSignalProcessingSettings());
        }
        return next == kNoSetting;
    }

    /// Some periods of noise. Every sample of the output must be written. A call that reads no settings must not
    /// touch the heap; in the first that does, the heap fails at its allocation `failAt`, if given, or from it on.
    Signal Play(std::size_t calls, float amplitude, std::uint32_t seed = 1, EPeriods periods = EPeriods::Usual,
                std::optional<std::size_t> failAt = std::nullopt, bool failsOnward = false) const
    {
        const std::size_t usual = std::max(spec.rate / 100, 480U);
        std::minstd_rand random(seed);
        std::vector<std::size_t> lengths(calls);
        for (std::size_t& length : lengths) {
            switch (periods) {
            case EPeriods::Usual:
                length = usual;
                break;
            case EPeriods::Empty:
                length = 0;
                break;
            case EPeriods::Single:
                length = 1;
                break;
            case EPeriods::Odd:
                length = usual * 3 / 4 | 1;
                break;
            case EPeriods::Varying:
                length = random() % 4 == 0 ? random() % 2 : random() % (2 * usual);
                break;
            }
        }
        const std::size_t frames = std::reduce(lengths.begin(), lengths.end());
        const auto inputs = static_cast<std::size_t>(std::popcount(spec.input));
        const auto outputs = static_cast<std::size_t>(std::popcount(spec.output));
        const Signal input = Noise(frames * inputs, seed, amplitude);
        Signal output(frames * outputs, std::numeric_limits<float>::quiet_NaN());
        std::size_t first = 0;
        for (const std::size_t length : lengths) {
            const bool reads = client->ReadsSettingsNext();
            std::size_t heapCalls = 0;
            {
                const CHeapProbe heap(reads ? failAt : std::nullopt, failsOnward);
                EXPECT_OK(client->Process(output.data() + first * outputs, input.data() + first * inputs, length));
                heapCalls = heap.Calls();
            }
            EXPECT_TRUE(reads || heapCalls == 0) << heapCalls << " heap calls in a call of " << length << " frames";
            if (reads)
                failAt.reset();
            first += length;
        }
        EXPECT_TRUE(IsFinite(output));
        return output;
    }

    StreamSpec spec;
    COrvaneSettingsStreamRegistry source;
    CRegistryKey key;
    bool hasSettings = false;
    std::unique_ptr<CXPEClient> client;

private:
    std::unique_ptr<CDeviceManagerRegistry> m_devices;
};

class CTrial {
public:
    explicit CTrial(CChoices& choices) : m_choices(choices)
    {
        m_spec.type =
            choices.OneOf({EClientType::Render, EClientType::RenderGlobal, EClientType::Capture,
                           EClientType::RenderCommunication, EClientType::RenderSystem, EClientType::RenderAudioPro});
        ChooseFormat();
        EXPECT_OK(OpenSettingsKey(u"", m_root));
        Open();
        for (const SettingDescriptor& row : kCatalogue) {
            if (ControlSettingsOf(m_stream->Kind())[row.id] || row.id == kOvSet_StreamLimiterState)
                m_settings.push_back(&row);
        }
        m_soundStores = m_stores = ReadStores();
    }

    void TakeStep()
    {
        (this->*m_choices.OneOf({&CTrial::Play, &CTrial::Play, &CTrial::SwitchEffects, &CTrial::WriteInBounds,
                                 &CTrial::WriteRunInBounds, &CTrial::WriteAnyValue, &CTrial::WriteAnyValue,
                                 &CTrial::WriteAnyBytes, &CTrial::WriteBase, &CTrial::SpoilSet, &CTrial::SpoilTree,
                                 &CTrial::Relock, &CTrial::Reopen, &CTrial::PlayRefusing, &CTrial::ChangeDevice,
                                 &CTrial::SwitchBackWhileMadeReady}))();
    }

    void Finish()
    {
        m_stream->TakeMarks();
        ExpectUnderCeiling(m_stream->Play(3, 0.9f));
        // Whatever was refused is tried again at a read of settings, and what is made ready lands within 100 ms.
        ExpectBounded(m_stream->Play(30, 0.9f));
        EXPECT_FALSE(m_stream->client->Engine().IsWaiting()) << "a change still waits";
        EXPECT_FALSE(m_stream->client->Engine().IsFormatting()) << "a response is still made ready";
        EXPECT_TRUE(ReadStores() == m_stores) << "the stream changed a store";
        if (m_stream->hasSettings) {
            PutRight();
            ExpectToSoundLikeANewStream();
        }
    }

private:
    // The steps

    void Play()
    {
        const std::size_t calls = m_choices.OneOf({2, 7, 1, 13});
        const float amplitude = m_choices.OneOf(
            {0.5f, 1.0f, 0.0f, 1e-20f, 30.0f, 1e15f, 1e30f, 3e38f, std::numeric_limits<float>::quiet_NaN()});
        const EPeriods periods = ChoosePeriods();
        if (!m_choices.Flag())
            m_stream->TakeMarks();
        Log(LogLevel::Trace, u"> %u calls at %f", calls, amplitude);
        const Signal output = m_stream->Play(calls, amplitude, m_choices.Below(256) + 1, periods);
        ExpectUnderCeiling(output);
        m_wasLoud = m_wasLoud || !(amplitude <= 1);
        ExpectBounded(output);
    }

    /// What was written is read by a processing call in which the heap fails at one allocation, or from it onward.
    void PlayRefusing()
    {
        const std::size_t failAt = m_choices.Usually({0U, 1U, 2U, 5U, 10U, 16U, 20U, 40U}) % 256;
        const bool failsOnward = m_choices.Flag();
        const EPeriods periods = ChoosePeriods();
        Log(LogLevel::Trace, u"> the heap fails at its allocation %u%s", failAt, failsOnward ? u" and on" : u"");
        ExpectBounded(m_stream->Play(7, 0.5f, 1, periods, failAt, failsOnward));
    }

    void ChangeDevice()
    {
        const GUID device = m_spec.device == kSpeakers ? kHeadphones : kSpeakers;
        Log(LogLevel::Trace, u"> the device changes");
        m_stream->FollowDevice(device);
        m_spec.device = device;
        ExpectBounded(m_stream->Play(m_choices.OneOf({1, 7}), 0.5f));
    }

    /// A change sets a response going, and a switch sends a unit out of use and back while it is made ready.
    void SwitchBackWhileMadeReady()
    {
        const SettingDescriptor& row = *m_choices.From(m_settings);
        Write(row, InBounds(row, m_choices.Below(256) / 255.0), false);
        ExpectBounded(m_stream->Play(m_choices.OneOf({6, 1}), 0.5f));
        std::vector<const SettingDescriptor*> switches;
        std::ranges::copy_if(m_settings, std::back_inserter(switches), [](const SettingDescriptor* candidate) {
            return candidate->type == ValueType::Boolean && !IsObstacle(candidate->id);
        });
        const SettingDescriptor& toggled = *m_choices.From(switches);
        bool isOn = false;
        Ignore(m_stream->source.ReadSetting(toggled.id, isOn));
        const EPeriods periods = ChoosePeriods();
        Write(toggled, SettingValue::Of(!isOn), false);
        ExpectBounded(m_stream->Play(m_choices.OneOf({6, 1, 2}), 0.5f, 2, periods));
        Write(toggled, SettingValue::Of(isOn), false);
        ExpectBounded(m_stream->Play(m_choices.OneOf({6, 1, 12}), 0.5f, 3, periods));
    }

    /// Of the switches that are off by default: all, or some at random.
    void SwitchEffects()
    {
        const std::uint32_t seed = m_choices.Below(256);
        std::minstd_rand random(seed);
        for (const SettingDescriptor* row : m_settings) {
            if (row->type == ValueType::Boolean && !row->defaultValue.As<bool>() && !IsObstacle(row->id))
                Write(*row, SettingValue::Of(seed == 0 || random() % 256 >= 128), false);
        }
    }

    void WriteInBounds()
    {
        const SettingDescriptor& row = *m_choices.From(m_settings);
        const bool toStore = m_choices.Flag();
        Write(row, InBounds(row, m_choices.Below(256) / 255.0), toStore);
    }

    /// The settings of one effect are neighbours, and it is at their ends that they are hard to combine.
    void WriteRunInBounds()
    {
        const std::span run = std::span(m_settings).subspan(m_choices.Below(m_settings.size()));
        std::minstd_rand random(m_choices.Take<std::uint16_t>());
        for (const SettingDescriptor* row : run.first(std::min<std::size_t>(run.size(), m_choices.Below(48)))) {
            const double place = static_cast<double>(random() % 256) / 128 - 0.5;
            if (row->type != ValueType::Boolean && random() % 4 != 0)
                Write(*row, InBounds(*row, std::clamp(place, 0.0, 1.0)), false);
        }
    }

    /// Well-formed, but whatever the bounds are.
    void WriteAnyValue()
    {
        m_wroteAnyValue = true;
        const SettingDescriptor& row = *m_choices.From(m_settings);
        const bool toStore = m_choices.Flag();
        if (row.type == ValueType::Float)
            return Write(row, SettingValue::Of(m_choices.AnyFloat()), toStore);
        if (IsScalar(row.type))
            return Write(row, {m_choices.Usually({1U, 0U, 6U, 25U, 0x7FFF'FFFFU, 0x8000'0000U, ~0U})}, toStore);

        std::vector<float> elements(m_choices.OneOf({1, 5, 0, 10, 19, 20, 40, 45, 4096, 4097}));
        for (float& element : std::span(elements).first(std::min<std::size_t>(elements.size(), 5)))
            element = m_choices.AnyFloat();
        Write(row, {.data = elements.data(), .count = elements.size() * sizeof(float) / ElementSize(row.type)},
              toStore);
    }

    void WriteAnyBytes()
    {
        m_wroteAnyValue = true;
        const SettingDescriptor& row = *m_choices.From(m_settings);
        const bool toStore = m_choices.Flag();
        Write(row, row.defaultValue, toStore);
        const CRegistryName name = m_choices.Flag() ? CountValueName(row) : CRegistryName(u"%s", row.name);
        Spoil(m_stream->key, name);
        if (toStore)
            ChangeStore(StorePath(row.source), [&](const CRegistryKey& store) { Spoil(store, name); });
    }

    void WriteBase()
    {
        m_wroteAnyValue = true;
        const std::vector<std::byte> base = ChooseBase(m_choices);
        Write(Describe(kOvSet_Device3DDatabaseFilter), {.data = base.data(), .count = base.size()}, true);
        Write(Describe(kOvSet_UseDevice3DDatabaseFilter), SettingValue::Of(true), true);
    }

    void SpoilSet()
    {
        const auto set = m_choices.OneOf({ModifiedSetName(m_stream->Kind()), kMonitorSetName});
        const CRegistryName name(m_choices.Flag() ? u"%sExtended" : u"%s", set);
        if (m_choices.Flag()) {
            Spoil(m_stream->key, name);
        } else {
            const std::vector<std::byte> bits(m_choices.OneOf({40, 64, 8, 41}), m_choices.Take<std::byte>());
            static_cast<void>(m_stream->key.SetValue(name, Platform::ValueType::Binary, bits));
        }
        m_wasSetSpoilt = true;
        m_written.set(m_stream->client->Traits().masterState); // whose mark `Notice` takes away
        m_stream->Notice();
    }

    /// What leads a stream to its stores.
    void SpoilTree()
    {
        const std::u16string application = uR"(Applications\player.exe)";
        const std::u16string device = DevicePath();
        const auto place = m_choices.OneOf<std::pair<std::u16string_view, std::u16string_view>>(
            {{kProfilesKey, kDefaultProfileIdValue},
             {application, kProfileIdValue},
             {application, kAppIdValue},
             {application, kVisibilityValue},
             {device, kHardwareIdValue}});
        ChangeStore(std::u16string(place.first), [&](const CRegistryKey& key) { Spoil(key, place.second); });
    }

    void Relock()
    {
        ChooseFormat();
        m_stream->Lock(m_spec);
        m_spec = m_stream->spec;
    }

    void Reopen()
    {
        EXPECT_TRUE(ReadStores() == m_stores) << "the stream changed a store";
        Open();
        m_stores = ReadStores(); // registering the application may mend its key
    }

    // Their means

    void ChooseFormat()
    {
        const bool remixes = m_spec.type != EClientType::Capture && m_spec.type != EClientType::RenderGlobal;
        m_spec.input = m_choices.OneOf({kStereo, k71, k51, k51Side, kQuad, kMono});
        m_spec.output = remixes ? m_choices.OneOf({kStereo, kStereo, k71, k51, kQuad}) : m_spec.input;
        constexpr std::uint32_t kLowest = 8000, kHighest = 384000;
        m_spec.rate = kLowest + m_choices.Usually({40000U, 36100U, 40000U, 0U, 8000U, 88000U, 24000U, 184000U,
                                                   kHighest - kLowest, 3025U}) %
                                    (kHighest - kLowest + 1);
        m_spec.device = m_choices.Flag() ? kSpeakers : kHeadphones;
    }

    EPeriods ChoosePeriods()
    {
        return m_choices.OneOf({EPeriods::Usual, EPeriods::Varying, EPeriods::Odd, EPeriods::Single, EPeriods::Empty});
    }

    void Open()
    {
        m_stream.reset();
        m_stream = std::make_unique<CStream>(m_spec);
        m_spec = m_stream->spec;
        // A new stream has all its settings marked, and taking them is most of the time that a short case needs.
        if (m_choices.Below(4) != 3)
            m_stream->ForgetMarks();
    }

    /// A switch that keeps other settings from being heard.
    static bool IsObstacle(SettingId id)
    {
        return id < kOvSet_OrvaneRenderState || id == kOvSet_RenderMute || id == kOvSet_CaptureMute;
    }

    /// `place` runs from 0 at the minimum to 1 at the maximum.
    static SettingValue InBounds(const SettingDescriptor& row, double place)
    {
        switch (row.type) {
        case ValueType::Boolean:
            return SettingValue::Of(place >= 0.5);
        case ValueType::Integer:
            return SettingValue::Of(static_cast<std::int32_t>(
                std::lround(std::lerp(row.minimum.As<std::int32_t>(), row.maximum.As<std::int32_t>(), place))));
        case ValueType::Float:
            return SettingValue::Of(
                static_cast<float>(std::lerp(row.minimum.As<float>(), row.maximum.As<float>(), place)));
        default:
            return row.defaultValue;
        }
    }

    std::u16string DevicePath() const
    {
        return (m_spec.device == kSpeakers ? uR"(Devices\Speakers\)" : uR"(Devices\Headphones\)") +
               Common::Utf8ToWide(ToText(m_spec.device));
    }

    std::u16string StorePath(SettingSource source) const
    {
        const std::array<std::u16string, 4> owners{u"GlobalControl", Common::Utf8ToWide(kDefaultProfile),
                                                   uR"(Applications\player.exe)", DevicePath()};
        return owners.at(static_cast<std::size_t>(source)) + u"\\Store";
    }

    /// As the companion does: into the stream, where it is marked, and perhaps into its store too.
    void Write(const SettingDescriptor& row, const SettingValue& value, bool toStore)
    {
        Log(LogLevel::Trace, u"> %s = 0x%X (%f), %u elements%s", row.name, value.bits, value.As<float>(), value.count,
            toStore ? u", stored too" : u"");
        m_written.set(row.id);
        if (toStore) {
            ChangeStore(StorePath(row.source),
                        [&](const CRegistryKey& store) { EXPECT_OK(WriteStoredValue(store, row, value)); });
        }
        Ignore(m_stream->source.WriteValue(row.id, row.type, value));
    }

    void Spoil(const CRegistryKey& key, std::u16string_view name)
    {
        const auto type = Platform::ValueType{m_choices.Usually({3U, 4U, 1U, 0U})};
        const std::vector<std::byte> bytes = m_choices.Bytes(m_choices.OneOf({4, 0, 1, 3, 5, 8, 16, 40, 78}));
        Log(LogLevel::Trace, u"> %s gets type %u and %u bytes", name, type, bytes.size());
        static_cast<void>(type == Platform::ValueType::None ? key.DeleteValue(name) : key.SetValue(name, type, bytes));
    }

    template <class Change>
    void ChangeStore(const std::u16string& path, Change change)
    {
        EXPECT_TRUE(ReadStores() == m_stores) << "the stream changed a store";
        CRegistryKey key;
        ASSERT_OK(OpenSettingsKey(path, key));
        change(key);
        m_stores = ReadStores();
    }

    TreeContents ReadStores() const
    {
        TreeContents contents = ReadTree(m_root);
        // When an application becomes visible depends on the clock.
        std::erase_if(contents, [](const auto& entry) {
            return entry.first.starts_with("Streams\\") || entry.first.ends_with("\\Visibility");
        });
        return contents;
    }

    void ExpectUnderCeiling(const Signal& output) const
    {
        const SettingId limiter =
            m_spec.type == EClientType::RenderGlobal ? kOvSet_MasterLimiterState : kOvSet_StreamLimiterState;
        const bool hasLimiter = m_spec.type == EClientType::Render || m_spec.type == EClientType::RenderGlobal ||
                                m_spec.type == EClientType::RenderCommunication;
        if (hasLimiter && m_stream->hasSettings && !m_written[limiter]) {
            EXPECT_LE(Peak(output), kCeiling);
        }
    }

    void ExpectBounded(const Signal& output) const
    {
        if (!m_wroteAnyValue && !m_wasLoud) {
            EXPECT_LE(Peak(output), kBound);
        }
    }

    void RestoreStores() const
    {
        const auto visit = [](const TreeContents& values, auto action) {
            for (const auto& [path, value] : values) {
                const std::size_t nameStart = path.rfind('\\') + 1;
                if (nameStart < path.size())
                    action(CRawKey(path.substr(0, nameStart - 1)), path.substr(nameStart), value);
            }
        };
        visit(m_stores, [](const CRawKey& key, const std::string& name, const auto&) { key.Remove(name); });
        visit(m_soundStores, [](const CRawKey& key, const std::string& name, const auto& value) {
            EXPECT_EQ(key.Key().SetValue(Common::Utf8ToWide(name), value.first, value.second), Platform::kErrorSuccess);
        });
    }

    /// Whatever was written goes back to its default, except that effects stay switched as they are.
    void PutRight()
    {
        Log(LogLevel::Trace, u"> putting right");
        if (m_stores != m_soundStores) {
            RestoreStores();
            Ignore(m_stream->client->UpdateDevice());
        }
        // While its set was beyond reading, a stream could read no setting.
        const SettingSet marks = m_wasSetSpoilt ? ControlSettingsOf(m_stream->Kind()) : SettingSet();
        EXPECT_OK(SetModifiedSettingsBitset(m_stream->key, ModifiedSetName(m_stream->Kind()), marks));
        m_stream->Notice();
        for (const SettingDescriptor& row : kCatalogue) {
            bool isOn = false;
            if (!m_written[row.id])
                continue;
            const bool stays = row.type == ValueType::Boolean && !IsObstacle(row.id) &&
                               !Failed(m_stream->source.ReadSetting(row.id, isOn));
            EXPECT_OK(m_stream->source.WriteValue(row.id, row.type, stays ? SettingValue::Of(isOn) : row.defaultValue));
        }
        EXPECT_TRUE(m_stream->TakeMarks());

        // The times of the noise reduction wait for a reset.
        for (const SettingId id : {kOvSet_AmbientNRNsyPowAvgTime, kOvSet_CommunicationAmbientNRNsyPowAvgTime}) {
            constexpr int kPeriodOffset = kOvSet_AmbientNRStatPeriodSeconds - kOvSet_AmbientNRNsyPowAvgTime;
            if (m_written[id] || m_written[OffsetSetting(id, 1)] || m_written[OffsetSetting(id, kPeriodOffset)]) {
                EXPECT_OK(m_stream->client->ResetEngine());
            }
        }
    }

    void ExpectToSoundLikeANewStream()
    {
        CStream fresh(m_spec);
        ASSERT_TRUE(fresh.hasSettings);
        fresh.ForgetMarks();
        // Twice, since some switches have the device's settings copied over the stream's.
        for (int pass = 0; pass < 2; ++pass) {
            for (const SettingDescriptor* row : m_settings) {
                if (row->type == ValueType::Boolean && m_written[row->id] &&
                    Read<bool>(fresh.source, row->id) != Read<bool>(m_stream->source, row->id)) {
                    EXPECT_OK(fresh.source.WriteSetting(row->id, Read<bool>(m_stream->source, row->id)));
                }
            }
            EXPECT_TRUE(fresh.TakeMarks());
        }

        // Echoes and filters that were driven to 1e38 need their time to die away.
        constexpr std::uint32_t kRounds = 300;
        constexpr std::size_t kBuffersPerRound = 5;
        // A voice's gate follows the noise level only in steps, and so remembers a little of the past.
        const double toleranceDb = fresh.Kind() == ClientKind::Render ? 1 : 6;
        double freshDb = 0;
        double actualDb = 0;
        for (std::uint32_t round = 0; round < kRounds; ++round) {
            const Signal output = m_stream->Play(kBuffersPerRound, 0.25f, round + 1);
            ExpectUnderCeiling(output);
            actualDb = RmsDb(output);
            freshDb = RmsDb(fresh.Play(kBuffersPerRound, 0.25f, round + 1));
            if (round > 0 && std::abs(actualDb - freshDb) < toleranceDb)
                return;
        }
        ADD_FAILURE() << "it stays at " << actualDb << " dB, where a new stream is at " << freshDb << " dB";
    }

    CChoices& m_choices;
    StreamSpec m_spec;
    std::unique_ptr<CStream> m_stream;
    std::vector<const SettingDescriptor*> m_settings; ///< those that the client may follow
    SettingSet m_written;
    bool m_wasSetSpoilt = false;
    bool m_wroteAnyValue = false; ///< beyond the bounds, which may make a bounded input loud beyond any bound
    bool m_wasLoud = false;       ///< the input, beyond full scale, whose echoes and tails may sound for long

    CRegistryKey m_root;
    TreeContents m_soundStores;
    TreeContents m_stores; ///< as the last step left them
};

} // namespace

void RunFuzzInput(std::span<const std::uint8_t> input)
{
    const Platform::CRegistrySandbox sandbox;
    const CFailureLog log;
    ASSERT_OK(CreateSettingsRegistryTree());
    RegisterGraphs();
    {
        CChoices choices(input);
        CTrial trial(choices);
        for (int step = 0; step < kMaxSteps && !choices.IsExhausted(); ++step)
            trial.TakeStep();
        trial.Finish();
    }
    UnregisterGraphs();
}

} // namespace Testing
