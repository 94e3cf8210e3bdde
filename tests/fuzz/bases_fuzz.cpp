// Impulse-response bases, parsed and then rendered. One that is refused must leave the previous base playing, and
// whatever a base holds, a sound one must play after it as it did before.
//
// The input chooses a stream and where its sources are, and then either describes a base or is one.
#include "engine/processors/spatial/dynamic_3d_fir.h"
#include "tests/engine/test_base.h"
#include "tests/fuzz/fuzz_support.h"

namespace Testing {
namespace {

using namespace OrvaneXPE2;

StreamFormat ChooseFormat(CChoices& choices)
{
    return {.inputs = choices.OneOf<ChannelMask>({0x3, 0x4, 0x637}),
            .outputs = choices.OneOf<ChannelMask>({0x3, 0x1, 0x33, 0x637}),
            .rate = choices.OneOf({48000U, 44100U, 8000U, 96000U, 384000U, 1000U}),
            .blockFrames = choices.OneOf({128U, 512U, 2048U})};
}

void PlaceSources(const CTestEngine& engine, CChoices& choices)
{
    SBP::Dynamic3DFIR::UserSettings settings;
    for (SphericalCoord& direction : std::span(settings.aStreamCoordinates).first(3)) {
        direction.fAzimuth = choices.Usually({0.0f, 0.3f, -2.0f, SphericalCoord::kMaxAzimuth, -1e-7f});
        direction.fZenith = choices.Usually({0.0f, 0.2f, -0.5f, SphericalCoord::kMaxZenith});
    }
    EXPECT_OK(engine.Unit().WriteUserSettings(settings));
}

/// The last block of a noise that is long enough for the sound base to have faded in.
Signal Render(const CTestEngine& engine, const StreamFormat& format)
{
    const Signal output = Interleaved(engine.Run(NoiseChannels(CountBits(format.inputs), 4 * format.blockFrames)));
    EXPECT_TRUE(IsFinite(output));
    return {output.end() - std::ssize(output) / 4, output.end()};
}

} // namespace

void RunFuzzInput(std::span<const std::uint8_t> input)
{
    static const std::vector<std::byte> kSoundBase = OrvaneTools::WriteBase(NoiseBase({{0, 4}}, 12));
    const CFailureLog log;
    CChoices choices(input);

    const StreamFormat format = ChooseFormat(choices);
    const SBP::Dynamic3DFIR::StaticSettings statics{.bBaseChannelLayout = choices.Flag()};
    const CTestEngine engine(SpatialGraph(&statics), format);
    ASSERT_OK(engine.Status());

    CChoices place = choices;
    PlaceSources(engine, choices);
    ASSERT_OK(InstallBase(engine, kSoundBase));
    const Signal expected = Render(engine, format);

    if (!Failed(InstallBase(engine, choices.Flag() ? choices.Bytes() : ChooseBase(choices)))) {
        Render(engine, format);
        PlaceSources(engine, choices);
        Render(engine, format);
        PlaceSources(engine, place);
        ASSERT_OK(InstallBase(engine, kSoundBase));
    }
    const Signal actual = Render(engine, format);
    EXPECT_TRUE(actual == expected || ErrorDb(actual, expected) < -100) << ErrorDb(actual, expected) << " dB";
}

} // namespace Testing
