/*
 * Finds out which client a stream is given, from the format that it is locked with or, failing
 * that, from values in the registry. The fixture stores gains that make the four clients differ in
 * loudness, so a tone sent through an open effect tells which one it has. Identify joins that
 * answer to what the stream's own key says, and the first two tests compare the joined text. The
 * last two lock an effect repeatedly and look for streams or state left behind.
 */
#include "tests/apo/apo_fixture.h"

namespace Testing {
namespace {

// Stereo float with a name and a signature appended. The copy stops at the size of the name field
// and adds no terminator: a shorter name is ended by the zeros already there, one that fills the
// field by nothing.
MediaType PidFormat(std::u16string_view name, const GUID& signature = kExtendedFormatSignature)
{
    WaveFormatExtensible_PID format{.wave = Platform::ToWaveFormat(FloatFormat(kRateHz, 0x3)), .signature = signature};
    format.wave.Format.cbSize = 702;
    name.copy(format.name.data(), format.name.size());
    return MakeMediaType(std::as_bytes(std::span(&format, 1)));
}

class Applications : public ApoTest {
protected:
    // Each client obeys another set of these gains.
    void SetUp() override
    {
        ApoTest::SetUp();
        StoreFloat(kProfileStore, u"kOvSet_GainDBFrontLeft", -6);
        StoreFloat(kHeadphonesStore, u"kOvSet_StreamInputGainDB", -6);
        StoreFloat(kHeadphonesStore, u"kOvSet_CommunicationStreamInputGainDB", -36);
    }

    // The gains in SetUp leave a client that obeys neither -6 at 0 dB, one that obeys a single -6
    // at -6, and one that obeys both at -12. The limits lie halfway: -12 is not above -9 but is
    // above -15, hence "full". The -36 falls below them all.
    static std::string ClientOf(const CEffect& effect)
    {
        const double gainDb = GainDb(effect);
        return gainDb > -3 ? "pro" : gainDb > -9 ? "system" : gainDb > -15 ? "full" : "communication";
    }

    /// The client, and the application's name and client kind as the companion sees them.
    std::string Identify(const MediaType& input) const
    {
        CEffect effect;
        EXPECT_S_OK(Open(effect, kLfxClassId, *m_headphones, input));
        const CRegistryKey stream = ProductKey(StreamPaths().at(0));
        return ClientOf(effect) + " " + ValueOf(stream, u"", u"kOvSet_StreamApplicationName") + " " +
               ValueOf(stream, u"", u"kOvSet_StreamOrvaneSettingsDevice");
    }
};

TEST_F(Applications, AreKnownByTheirFormats)
{
    EXPECT_EQ(Identify(PidFormat(u"Communication")), "communication Communication #1");
    EXPECT_EQ(Identify(PidFormat(u"System")), "system System #0");
    EXPECT_EQ(Identify(PidFormat(u"AudioPro")), "pro AudioPro #0");
    EXPECT_EQ(Identify(PidFormat(u"audiopro")), "full audiopro #0");
    // A signature other than the expected one discredits the name as well, and the stream is taken
    // for one with a plain format.
    EXPECT_EQ(Identify(PidFormat(u"AudioPro", kLfxClassId)), "system System #0");
    EXPECT_EQ(Identify(ApplicationFormat(0x3, ApplicationKind::Communication)), "communication player.exe #1");
    EXPECT_EQ(Identify(ApplicationFormat(0x3, ApplicationKind{7})), "full player.exe #0");

    // Names that fill their room, and so have no terminator.
    const std::u16string longName(250, u'x');
    const std::string expected = " " + std::string(250, 'x') + " #0";
    EXPECT_EQ(Identify(PidFormat(longName)), "full" + expected);
    EXPECT_EQ(Identify(MakeMediaType(FloatFormat(kRateHz, 0x3), longName, ApplicationKind::AudioPro)),
              "pro" + expected);
}

// The steps build on one another: what one stores is still there for the next, so they can't be
// reordered.
TEST_F(Applications, AreOtherwiseKnownFromTheRegistry)
{
    const std::u16string host = u"AudioApplication";
    const std::u16string data = host + u"\\Data";
    const MediaType plain = Format(0x3);
    EXPECT_EQ(Identify(plain), "system System #0");
    StoreNumber(host, u"ProcessSystemSounds", 1);
    EXPECT_EQ(Identify(plain), "full Default #0");

    StoreText(data, u"FullPath", uR"(C:\Games\game.exe)");
    EXPECT_EQ(Identify(plain), "full Default #0") << "the process id is required";
    StoreNumber(data, u"PID", 42);
    EXPECT_EQ(Identify(plain), "full game.exe #0");
    StoreNumber(data, u"Type", 1);
    EXPECT_EQ(Identify(plain), "communication game.exe #1");
    // Text where a number belongs counts as unset, which outweighs the valid data still stored
    // below.
    StoreText(host, u"ProcessSystemSounds", u"unreadable");
    EXPECT_EQ(Identify(plain), "system System #0");

    // A forced type overrides the kind that the name implies, and with it the client kind that the
    // companion sees, but leaves the name. Here 3 gives the pro client and 4 the ordinary one.
    StoreNumber(host, u"ForcedType", 3);
    EXPECT_EQ(Identify(PidFormat(u"Communication")), "pro Communication #0");
    StoreNumber(host, u"ForcedType", 4);
    EXPECT_EQ(Identify(PidFormat(u"Communication")), "full Communication #0");

    ASSERT_EQ(ProductKey(u"").DeleteTree(host), Platform::kErrorSuccess);
    EXPECT_EQ(Identify(plain), "system System #0");
}

TEST_F(Applications, GetTheirClientAtEveryLockAndKeepOneStream)
{
    CEffect effect;
    ASSERT_S_OK(Create(effect, kLfxClassId, *m_headphones));
    // Going to another client, staying with one and coming back are all covered. The stream count
    // would grow if a lock opened a stream without closing the last.
    for (const auto& [name, client] : {std::pair(u"AudioPro", "pro"),
                                       {u"player", "full"},
                                       {u"player", "full"},
                                       {u"Communication", "communication"},
                                       {u"player", "full"}}) {
        ASSERT_S_OK(effect.Lock(PidFormat(name), Format(0x3), kPeriodFrames));
        EXPECT_EQ(ClientOf(effect), client);
        EXPECT_EQ(StreamPaths().size(), 1U);
        EXPECT_S_OK(effect.Unlock());
    }
}

TEST_F(Applications, OfOtherKindsPlayWhenLockedAgainAsIfNewlyOpened)
{
    // These kinds' clients are made anew at every lock. Above 192 kHz a client keeps the block size that it had, so
    // one kept from a lock at 192 kHz would lag four times as much, as an ordinary stream's does.
    const auto input = [](std::uint32_t rateHz, ApplicationKind kind) {
        return MakeMediaType(FloatFormat(rateHz, 0x3), u"player.exe", kind);
    };
    const auto output = [](std::uint32_t rateHz) { return MakeMediaType(FloatFormat(rateHz, 0x3)); };
    const Signal noise = Noise(2 * 20 * kPeriodFrames, 1, 0.1F);
    for (const auto& [kind, name] : {std::pair(ApplicationKind::Communication, "communication"),
                                     {ApplicationKind::System, "system"},
                                     {ApplicationKind::AudioPro, "pro"}}) {
        CEffect relocked;
        ASSERT_S_OK(Open(relocked, kLfxClassId, *m_headphones, input(192000, kind), output(192000)));
        RunThrough(relocked, noise);
        ASSERT_S_OK(relocked.Unlock());
        ASSERT_S_OK(relocked.Lock(input(384000, kind), output(384000), kPeriodFrames));

        CEffect opened;
        ASSERT_S_OK(Open(opened, kLfxClassId, *m_headphones, input(384000, kind), output(384000)));
        const Signal expected = RunThrough(opened, noise);
        // Two silent outputs would also agree. The bound is low because 36 dB of attenuation
        // leaves about 0.016 of the level.
        EXPECT_GT(Peak(expected), 0.001) << name;
        EXPECT_LT(ErrorDb(RunThrough(relocked, noise), expected), -120) << name;
    }
}

} // namespace
} // namespace Testing
