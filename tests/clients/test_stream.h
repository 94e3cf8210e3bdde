// A client with its stream's settings, driven as the effect objects and the companion application drive it: settings
// go in through the registry, and audio comes out.
#pragma once

#include "clients/client_factory.h"
#include "settings/device_manager.h"
#include "tests/settings/tree_fixture.h"
#include "tests/support/signals.h"

#include <variant>

namespace Testing {

using namespace OrvaneClients;

inline constexpr std::uint32_t kMono = 0x4, kStereo = 0x3, kQuad = 0x33, k51 = 0x3F, k51Side = 0x60F, k71 = 0x63F;
inline constexpr GUID kHeadphones{};
inline constexpr GUID kSpeakers{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
inline const std::string kSpeakersText = "{00000000-0000-0000-0000-000000000001}";

struct Setting {
    /// The number is converted to the setting's type.
    template <class Number>
    requires std::is_arithmetic_v<Number> Setting(SettingId setting, Number number)
        : id(setting), value(static_cast<double>(number))
    {}

    template <std::ranges::range Elements>
    Setting(SettingId setting, Elements elements) : id(setting), value(std::move(elements))
    {}

    Result WriteTo(AOrvaneSettingsBase& store) const;

    SettingId id;
    std::variant<double, std::vector<float>, std::vector<std::byte>, std::u16string> value;
};
using Settings = std::vector<Setting>;

Settings operator+(Settings first, const Settings& second);

struct StreamSpec {
    EClientType type = EClientType::Render;
    std::uint32_t input = kStereo;
    std::uint32_t output = kStereo;
    std::uint32_t rate = 48000;
    GUID device = kHeadphones;
};

WAVEFORMATEXTENSIBLE FloatFormat(std::uint32_t mask, std::uint32_t rate = 48000);

class CTestStream {
public:
    /// Opens and locks a stream. The device's share of `settings` is in its store only while the stream is locked.
    explicit CTestStream(const StreamSpec& spec = {}, const Settings& settings = {});

    /// Binds a format, and loads the settings.
    void Lock(const StreamSpec& spec);

    /// Writes and marks settings through the stream's own object, which spares the wait for its thread. `Drain` runs
    /// updates until all are taken, and `Change` does both.
    void Write(const Settings& settings);
    void Drain();
    void Change(const Settings& settings);
    void WriteToDevice(const Settings& settings);
    bool IsModified(SettingId id) const;

    /// In buffers of 10 ms.
    Channels Run(const Channels& input);
    void RunSilence(std::size_t frames);

    /// The steady level on each output, relative to a tone of `levelDb` on the given input channels.
    std::vector<double> GainsDb(double hz, std::initializer_list<std::size_t> channels, double levelDb = -30,
                                double settleSec = 0.15);

    const StreamSpec& Spec() const { return m_spec; }
    std::size_t Inputs() const { return static_cast<std::size_t>(std::popcount(m_spec.input)); }
    std::size_t Outputs() const { return static_cast<std::size_t>(std::popcount(m_spec.output)); }
    CXPEClient& Client() { return *m_client; }
    COrvaneSettingsStreamRegistry& Source() { return m_source; }
    CRawKey Key() const { return CRawKey("Streams\\" + std::to_string(m_source.Number())); }

private:
    AOrvaneSettingsBaseDevice& Device();
    SettingSet Modified() const;

    StreamSpec m_spec;
    COrvaneSettingsStreamRegistry m_source;
    std::unique_ptr<CDeviceManagerRegistry> m_devices;
    std::unique_ptr<CXPEClient> m_client;
};

/// The device's share of `settings`.
Settings OfDevice(const Settings& settings);

/// Takes the device's share of `settings` out of its store again, as a stream does once it has locked.
void ForgetDeviceValues(const StreamSpec& spec, const Settings& settings);

/// A registered settings tree, and registered graphs.
class CClientFixture : public CTreeFixture {
protected:
    CClientFixture() { RegisterGraphs(); }
    ~CClientFixture() override { UnregisterGraphs(); }
};

/// The last `frames` of a signal.
std::span<const float> Tail(const Signal& signal, std::size_t frames);

} // namespace Testing
