// Each effect does what its settings say, measured at the output.
#include "tests/clients/test_stream.h"

#include <cmath>

namespace Testing {
namespace {

using enum EClientType;
using Effects = CClientFixture;

// Switches these sections off outright, so that a capture test measures only what it adds and does
// not rest on their defaults. Tests append to this list, so a later entry for the same setting has
// to win over an earlier one.
const Settings kPlainCapture = {
    {kOvSet_NoiseGateState, 0}, {kOvSet_AmbientNRState, 0}, {kOvSet_CaptureCompressorState, 0}};
// The same for chat, which has a filter to switch off as well.
const Settings kPlainChat = {{kOvSet_CommunicationNoiseGateState, 0},
                             {kOvSet_CommunicationAmbientNRState, 0},
                             {kOvSet_CommunicationCompressorState, 0},
                             {kOvSet_CommunicationFilterState, 0}};

/// The gain of a steady tone on both channels.
struct ToneCase {
    const char* name;
    EClientType type;
    Settings settings;
    double hz;
    // Output relative to input, expected on both channels alike.
    double gainDb;
    // The level of the tone that goes in. It matters where the gain depends on it, as with
    // compressors, limiters and gates: the same gate settings give 0 dB at -40 and -20 dB at -55.
    double levelDb = -30;
    double toleranceDb = 0.15;
    // Passed to GainsDb as the time to settle. The compressor cases ask for 0.4 to reach their
    // steady gain.
    double settleSec = 0.15;
};

std::vector<ToneCase> ToneCases()
{
    // Adds up to -4 + 10 = 6 dB. The first case keeps that gain with the master switch off, so the
    // stream gains have to work outside it.
    const Settings streamGains = {{kOvSet_StreamInputGainDB, -4}, {kOvSet_StreamOutputGainDB, 10}};
    // The gain is scaled by its factor: 12 * 0.5 = 6 dB at 200 Hz. A deboost factor of 0.5 then
    // takes 6 * 0.5 = 3 dB off the treble, which the 5000 Hz case expects.
    const Settings bass = {{kOvSet_BassBoostState, 1},
                           {kOvSet_BassBoostGainDB, 12},
                           {kOvSet_BassBoostGainFactor, 0.5},
                           {kOvSet_BassBoostFrequencyHz, 200}};
    // Again gain times factor, 3 * 2 = 6 dB, and a deboost factor of 1 takes all 6 dB off again.
    // The presence case measures at 1200 Hz, the geometric mean of its two frequencies: the root
    // of 300 * 4800.
    const Settings clarity = {{kOvSet_ClarityState, 1},
                              {kOvSet_ClarityVoiceGainDB, 3},
                              {kOvSet_ClarityVoiceGainFactor, 2},
                              {kOvSet_ClarityLowFreqHz, 300}};
    const Settings masterOff = {{kOvSet_OrvaneRenderState, 0}};

    // The second band is 2:1 about -18 dB at level 1, and the two channels' energies add up to the tone's amplitude.
    const Settings bands = {{kOvSet_CompressorState, 1},      {kOvSet_CompressorLevel, 1},
                            {kOvSet_CompressorOutputGain, 1}, {kOvSet_CompressorFreq0, 100},
                            {kOvSet_CompressorFreq1, 7000},   {kOvSet_Compressor2Rate, 0.5}};
    // Holds four groups of six coefficients that differ only in their fourth value: 8, 2, 8 and 8.
    // The case expects 6.02 dB, a factor of 2, so only the second group fits; any other would give
    // 18.06 dB.
    const Settings radarFilter = {
        {kOvSet_SonicMapperProcessingState, 1},
        {kOvSet_SonicMapperGainState, 1},
        {kOvSet_SonicMapperGainBiquadCoef,
         std::vector<float>{1, 0, 0, 8, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 8, 0, 0, 1, 0, 0, 8, 0, 0}}};
    // Adds up to -2 + 7 = 5 dB. With a tone at -3 dB that would reach 2 dB, so the limiter case
    // expects only 3 dB of gain, which ends at 0 dB.
    const Settings masterGains = {{kOvSet_MasterInputGainDB, -2}, {kOvSet_MasterOutputGainDB, 7}};
    const Settings correction = {{kOvSet_CorrectionParametricEqState, 1},
                                 {kOvSet_CorrectionParametricEqFilter6GainDb, -9}};
    // Each side has a single tap of 0.5, which is -6.02 dB. The right one comes two samples later,
    // but a delay does not alter the level of a steady tone, so one expected gain fits both
    // channels.
    const Settings filters = {{kOvSet_UseDeviceOptimizationFilter, 1},
                              {kOvSet_DeviceOptimizationFilterFL, std::vector<float>{0.5f}},
                              {kOvSet_DeviceOptimizationFilterFR, std::vector<float>{0, 0, 0.5f}}};
    // The short release lets the gate close within the default settling time of 0.15 s. The
    // default threshold has to lie between the two tones of the gate cases, -40 and -55 dB.
    const Settings gate =
        kPlainCapture +
        Settings{{kOvSet_NoiseGateState, 1}, {kOvSet_NoiseGateAttndB, -20}, {kOvSet_NoiseGateRelease, 0.02}};

    // The multiband cases follow from the band described above. A tone at -10 dB is 8 dB over -18,
    // and 2:1 takes half of that away: -4 dB, plus 1 dB of output gain, is -3. At level 0.5 only
    // the reduction is halved, which gives -2 + 1 = -1. In the limiter case a tone at -3 dB with
    // 12 dB of gain would reach 9 dB; held at 0 dB, it has gained 3, and with the limiter off it
    // keeps all 12.
    return {
        {"stream gains", Render, streamGains + masterOff, 1000, 6},
        {"stream gains of system sounds", RenderSystem, streamGains, 1000, 6},
        {"no gains on professional audio", RenderAudioPro, streamGains, 1000, 0},
        {"no effects on system sounds", RenderSystem, bass + Settings{{kOvSet_ReverbState, 1}, {kOvSet_RenderMute, 1}},
         200, 0},
        {"volume and boost",
         Render,
         {{kOvSet_RenderVolumeSupportDB, -10}, {kOvSet_VolumeBoostState, 1}, {kOvSet_VolumeBoostGainDB, 4}},
         1000,
         -6},
        {"boost that is off", Render, {{kOvSet_VolumeBoostGainDB, 4}}, 1000, 0},
        {"lowest volume but one", Render, {{kOvSet_RenderVolumeSupportDB, -65}}, 1000, -65},
        {"equaliser", Render, {{kOvSet_EQState, 1}, {kOvSet_EQ1kHzGainDB, -9}}, 992, -9},
        {"bass boost", Render, bass, 200, 6},
        {"bass boost leaves the treble", Render, bass, 5000, 0},
        {"bass deboost", Render, bass + Settings{{kOvSet_BassBoostDeboostFactor, 0.5}}, 5000, -3},
        {"clarity", Render, clarity, 1500, 6},
        {"clarity deboost", Render, clarity + Settings{{kOvSet_ClarityDeboostFactor, 1}}, 1500, 0},
        {"presence", Render,
         clarity + Settings{{kOvSet_ClarityPresenceGainDB, 4},
                            {kOvSet_ClarityPresenceGainFactor, 1.5},
                            {kOvSet_ClarityHighFreqHz, 4800}},
         1200, 9},
        {"master switch", Render,
         bass + clarity + bands + masterOff + Settings{{kOvSet_BassBoostDeboostFactor, 1}, {kOvSet_RenderMute, 1}}, 400,
         0},
        {"multiband compressor", Render, bands, 1000, -3, -10, 0.2, 0.4},
        {"half its level", Render, bands + Settings{{kOvSet_CompressorLevel, 0.5}}, 1000, -1, -10, 0.2, 0.4},
        {"limiter", Render, {{kOvSet_StreamOutputGainDB, 12}}, 1000, 3, -3},
        {"no limiter", Render, {{kOvSet_StreamOutputGainDB, 12}, {kOvSet_StreamLimiterState, 0}}, 1000, 12, -3},
        {"the radar's filter for this rate", Render, radarFilter, 1000, 6.02},

        {"master gains", RenderGlobal, masterGains, 1000, 5},
        {"correction follows the master switch", RenderGlobal, masterGains + correction + filters + masterOff, 1000, 0},
        {"correction with its own switch on", RenderGlobal,
         masterGains + masterOff + Settings{{kOvSet_CorrectionStateDependsOnRenderState, 0}}, 1000, 5},
        {"correction with its own switch off", RenderGlobal,
         masterGains + Settings{{kOvSet_CorrectionStateDependsOnRenderState, 0}, {kOvSet_CorrectionState, 0}}, 1000, 0},
        {"correction equaliser", RenderGlobal, correction, 1000, -9},
        {"a correction filter that is off", RenderGlobal,
         correction + Settings{{kOvSet_CorrectionParametricEqFilter6State, 0}}, 1000, 0},
        {"a low-pass as last filter",
         RenderGlobal,
         {{kOvSet_CorrectionParametricEqState, 1}, {kOvSet_CorrectionParametricEqFilter10Type, 1}},
         16000,
         -3.01},
        {"optimisation filters", RenderGlobal, filters, 1000, -6.02},
        {"optimisation switched off", RenderGlobal, filters + Settings{{kOvSet_OptimizationFilterState, 0}}, 1000, 0},
        {"master limiter", RenderGlobal, masterGains, 1000, 3, -3},

        {"capture volume", Capture, kPlainCapture + Settings{{kOvSet_CaptureVolumeSupportDB, -7}}, 1000, -7},
        {"capture switched off", Capture, {{kOvSet_OrvaneCaptureState, 0}, {kOvSet_CaptureMute, 1}}, 1000, 0},
        {"open gate", Capture, gate, 1000, 0, -40},
        {"closed gate", Capture, gate, 1000, -20, -55},
        {"capture compressor", Capture,
         kPlainCapture + Settings{{kOvSet_CaptureCompressorState, 1}, {kOvSet_CaptureCompressorLevel, 1}}, 1000,
         0.67 * 5, -12, 0.2, 0.4},
        {"capture multiband compressor", Capture,
         kPlainCapture +
             Settings{{kOvSet_CapMBCompState, 1}, {kOvSet_CapMBCompLevel, 0}, {kOvSet_CapMBCompOutputGain, 5}},
         15000, 3},

        {"chat gains", RenderCommunication,
         kPlainChat +
             Settings{{kOvSet_CommunicationStreamInputGainDB, -8}, {kOvSet_CommunicationStreamOutputGainDB, 3}},
         1000, -5},
        {"chat filter", RenderCommunication, kPlainChat + Settings{{kOvSet_CommunicationFilterState, 1}}, 9500, -6.3},
        {"chat gate", RenderCommunication,
         kPlainChat + Settings{{kOvSet_CommunicationNoiseGateState, 1},
                               {kOvSet_CommunicationNoiseGateAutoThreshold, 0},
                               {kOvSet_CommunicationNoiseGateRelease, 0.02}},
         1000, -40, -55},
        {"chat compressor", RenderCommunication, kPlainChat + Settings{{kOvSet_CommunicationCompressorState, 1}}, 1000,
         0.4 * 0.67 * 5, -12, 0.2, 0.4},
    };
}

TEST_F(Effects, GiveAToneTheGainThatTheirSettingsSay)
{
    for (const ToneCase& tone : ToneCases()) {
        // A new stream for each case keeps the tails and settings of one from reaching the next.
        CTestStream stream({tone.type}, tone.settings);
        // The list names the inputs that carry the tone, and the result holds a gain for each
        // output, whether or not its input had a tone. Other tests rely on that to look for sound
        // in channels that got none.
        for (const double gainDb : stream.GainsDb(tone.hz, {0, 1}, tone.levelDb, tone.settleSec))
            EXPECT_NEAR(gainDb, tone.gainDb, tone.toleranceDb) << tone.name;
    }
}

TEST_F(Effects, MuteAndTheLowestVolumeAreSilence)
{
    // At -66 dB the volume means silence, not a small gain; one step up, at -65, it is an ordinary
    // gain, as a tone case checks.
    const std::pair<EClientType, Setting> cases[] = {{Render, {kOvSet_RenderMute, 1}},
                                                     {Render, {kOvSet_RenderVolumeSupportDB, -66}},
                                                     {Capture, {kOvSet_CaptureMute, 1}}};
    // The peak covers the whole run from its first frame and has to be exactly 0, so a fade from
    // full level after opening would fail too.
    for (const auto& [type, setting] : cases)
        EXPECT_EQ(Peak(CTestStream({type}, {setting}).Run(NoiseChannels(2, 4800))[0]), 0) << setting.id;
}

TEST_F(Effects, EachSpeakerHasItsGainAndItsMeter)
{
    // Both tables are in the channel order of the 7.1 stream, as the loops use one index for gain,
    // meter and output.
    const SettingId gains[] = {kOvSet_GainDBFrontLeft, kOvSet_GainDBFrontRight, kOvSet_GainDBCenter,
                               kOvSet_GainDBSubwoofer, kOvSet_GainDBRearLeft,   kOvSet_GainDBRearRight,
                               kOvSet_GainDBSideLeft,  kOvSet_GainDBSideRight};
    const SettingId meters[] = {kOvSet_VUMeterEnergyFL, kOvSet_VUMeterEnergyFR, kOvSet_VUMeterEnergyFC,
                                kOvSet_VUMeterEnergySW, kOvSet_VUMeterEnergyRL, kOvSet_VUMeterEnergyRR,
                                kOvSet_VUMeterEnergySL, kOvSet_VUMeterEnergySR};
    Settings settings = {{kOvSet_VUMeterState, 1}};
    // Steps of 2 dB, from 0 down to -14, give each speaker a gain of its own, so that two swapped
    // speakers would show.
    for (int speaker = 0; speaker < 8; ++speaker)
        settings.emplace_back(gains[speaker], -2 * speaker);

    CTestStream stream({Render, k71, k71}, settings);
    const std::vector<double> gainsDb = stream.GainsDb(1000, {0, 1, 2, 3, 4, 5, 6, 7}, -20);
    for (int speaker = 0; speaker < 8; ++speaker) {
        EXPECT_NEAR(gainsDb[static_cast<std::size_t>(speaker)], -2 * speaker, 0.1);
        // The meter reads the RMS level after the speaker's gain. A sine with a peak of -20 dB has
        // an RMS of -23, so the last speaker, 14 dB down, should show -37.
        EXPECT_NEAR(Read<float>(stream.Source(), meters[speaker]), -23 - 2 * speaker, 0.2);
    }
}

TEST_F(Effects, MetersRunOnlyWhileTheyAreOn)
{
    const struct {
        EClientType type;
        SettingId state, right;
    } meters[] = {{RenderAudioPro, kOvSet_VUMeterState, kOvSet_VUMeterEnergyFR},
                  {RenderCommunication, kOvSet_VUMeterState, kOvSet_VUMeterEnergyFR},
                  {Capture, kOvSet_CaptureVUMeterState, kOvSet_CaptureVUMeterEnergyFR}};
    for (const auto& meter : meters) {
        for (const bool isOn : {false, true}) {
            CTestStream stream({meter.type}, kPlainCapture + Settings{{meter.state, isOn ? 1.0 : 0.0}});
            // The tone is on the right input only, the one whose meter is read. While the meter is
            // off, its value has to stay at the catalogue's default.
            stream.GainsDb(1000, {1});
            EXPECT_NEAR(Read<float>(stream.Source(), meter.right),
                        isOn ? -33 : Describe(meter.right).defaultValue.As<float>(), 0.2);
        }
    }
}

TEST_F(Effects, UpmixFillsTheOtherSpeakersOnlyWhenAsked)
{
    CTestStream stream({Render, kStereo, k51});
    const std::vector<double> plain = stream.GainsDb(1000, {0, 1});
    EXPECT_NEAR(plain[0], 0, 0.1);
    // Without upmix the centre gets nothing from a stereo source.
    EXPECT_LT(plain[2], -100);

    stream.Change({{kOvSet_UpmixState, 1}});
    const std::vector<double> voice = stream.GainsDb(1000, {0, 1});
    // The same tone on both sides moves to the centre: two equal amplitudes added and divided by
    // the root of 2 are 1.41 times one of them, or 3 dB more.
    EXPECT_NEAR(voice[2], 3, 0.2);
    EXPECT_LT(voice[0], -30);
    // A tone at 60 Hz goes to output 3, the subwoofer, with the same 3 dB.
    EXPECT_NEAR(stream.GainsDb(60, {0, 1})[3], 3, 0.3);
    // Noise has parts that the two sides do not share, and those feed the surround speakers.
    EXPECT_GT(RmsDb(stream.Run(NoiseChannels(2, 9600))[4]), -30);

    stream.Change({{kOvSet_AmbientExtractFactor, 0}});
    // Only the second half of the run is measured, so that what the upmix still held from before
    // the change has died away.
    EXPECT_LT(RmsDb(Tail(stream.Run(NoiseChannels(2, 9600))[4], 4800)), -100);
}

TEST_F(Effects, ForcedMonoSumsTheMicrophones)
{
    CTestStream stream({Capture}, kPlainCapture);
    // The tone is on the left microphone only, so the right output is silent until the mix is
    // forced.
    EXPECT_LT(stream.GainsDb(1000, {0})[1], -100);
    stream.Change({{kOvSet_ForceMonoMixState, 1}});
    EXPECT_NEAR(stream.GainsDb(1000, {0})[1], 0, 0.1);

    stream.Change({{kOvSet_OrvaneCaptureState, 0}});
    stream.Lock({Capture, kStereo, kMono});
    // Two equal tones add up to twice the amplitude, 6.02 dB, as the sum is not halved. This mix
    // comes from the mono output format, with the capture effects switched off.
    EXPECT_NEAR(stream.GainsDb(1000, {0, 1})[0], 6.02, 0.1);
}

TEST_F(Effects, NoiseReductionOutlivesAnEndlessSmoothingTime)
{
    const Channels noise = NoiseChannels(2, 3 * 48000, 0.1f);
    for (const SettingId time : {kOvSet_AmbientNRNsyPowAvgTime, kOvSet_AmbientNRSNRAvgTime}) {
        CTestStream stream({Capture}, kPlainCapture + Settings{{kOvSet_AmbientNRState, 1}, {time, 1e30}});
        // The noise reduction has to run with the endless time before it is set back. An internal
        // average that stuck or left the finite range here would spoil the result below, even
        // though the time is then a sensible one.
        stream.RunSilence(480);
        stream.Change({{time, 0.1}});
        // Judged at the end of the run, once the estimate has had time to form.
        EXPECT_LT(RmsDb(Tail(stream.Run(noise)[0], 24000)), RmsDb(noise[0]) - 3) << time;
    }
}

TEST_F(Effects, NoiseReductionLowersSteadyNoiseAndTheGateFollowsItsLevel)
{
    const struct {
        EClientType type;
        SettingId reduction, gate, automatic, offset, level;
    } voices[] = {{Capture, kOvSet_AmbientNRState, kOvSet_NoiseGateState, kOvSet_NoiseGateAutoThreshold,
                   kOvSet_NoiseGateOffsetThreshold, kOvSet_CaptureNoiseLevelFL},
                  {RenderCommunication, kOvSet_CommunicationAmbientNRState, kOvSet_CommunicationNoiseGateState,
                   kOvSet_CommunicationNoiseGateAutoThreshold, kOvSet_CommunicationNoiseGateOffsetThreshold,
                   kOvSet_CommunicationNoiseLevelFL}};
    // Noise on the left and silence on the right let one run check both a real level and the
    // lowest one.
    const Channels noise = {Noise(96000, 1, 0.03f), Signal(96000)};
    const double noiseDb = RmsDb(noise[0]);
    for (const auto& voice : voices) {
        CTestStream stream({voice.type}, kPlainCapture + kPlainChat + Settings{{voice.reduction, 1}});
        EXPECT_LT(RmsDb(Tail(stream.Run(noise)[0], 9600)), noiseDb - 3);
        EXPECT_NEAR(Read<float>(stream.Source(), voice.level), noiseDb, 10);
        // The setting after the left level is the right one, so these two have to stay neighbours
        // in the catalogue.
        EXPECT_EQ(Read<float>(stream.Source(), OffsetSetting(voice.level, 1)), -60) << "silence reads as the minimum";

        // The catalogue allows a floor of 0, the processor does not: the make-up gain must not be all that is left.
        const SettingId floor = OffsetSetting(voice.reduction, kOvSet_AmbientNRFloor - kOvSet_AmbientNRState);
        // The floor's id is found by its distance from the capture state's id, applied to either
        // client, so both groups of settings need the same order.
        CTestStream refused({voice.type}, kPlainCapture + kPlainChat + Settings{{voice.reduction, 1}, {floor, 0}});
        EXPECT_LT(RmsDb(Tail(refused.Run(noise)[0], 9600)), noiseDb - 3);

        // The noise is above the fixed threshold, and the gate opens with no idea of its level.
        CTestStream gated({voice.type}, kPlainCapture + kPlainChat +
                                            Settings{{voice.gate, 1}, {voice.automatic, 1}, {voice.offset, 15}});
        // With the automatic threshold the gate sits 15 above the level it measures, so the noise
        // itself has to stay below it and close the gate.
        EXPECT_LT(RmsDb(Tail(gated.Run(noise)[0], 9600)), noiseDb - 20);
        gated.Change({{voice.automatic, 0}});
        EXPECT_NEAR(RmsDb(Tail(gated.Run(noise)[0], 9600)), noiseDb, 0.2);
    }
}

TEST_F(Effects, AStreamOpensWithItsNoiseReductionsTimeConstants)
{
    // With the meter on, no section is switched after the noise reduction has got its settings.
    const std::pair<EClientType, SettingId> voices[] = {
        {Capture, kOvSet_AmbientNRStatPeriodSeconds},
        {RenderCommunication, kOvSet_CommunicationAmbientNRStatPeriodSeconds}};
    // Switches on the noise reduction of both clients, so that one list serves either type.
    const Settings reductionOnly =
        kPlainCapture + kPlainChat +
        Settings{{kOvSet_AmbientNRState, 1}, {kOvSet_CommunicationAmbientNRState, 1}, {kOvSet_VUMeterState, 1}};
    // Lasts 43200 / 48000 = 0.9 s, less than the default period of a second. The hum can therefore
    // be lowered only if the 0.4 s given at opening has reached the processor.
    const Channels hum(2, Sine(43200, 1500, 48000, 0.1));
    for (const auto& [type, period] : voices) {
        // It is taken for noise once it has lasted for the period, which is a second by default.
        CTestStream stream({type}, reductionOnly + Settings{{period, 0.4}});
        EXPECT_LT(RmsDb(Tail(stream.Run(hum)[0], 4800)), RmsDb(hum[0]) - 3) << period;
    }
}

TEST_F(Effects, TheRadarShowsWhereASoundIsAndClearsItsBars)
{
    CTestStream stream({Render, k71, kStereo}, {{kOvSet_SonicMapperState, 1},
                                                {kOvSet_SonicMapperProcessingState, 1},
                                                {kOvSet_SonicMapperBarCount, 12},
                                                {kOvSet_SonicMapperBloc2State, 1}});
    Channels input(8, Signal(24000));
    // Channel 6 is the left side speaker, the only one with sound.
    input[6] = Noise(24000, 1);
    stream.Run(input);

    const auto bars = Read<std::vector<FloatPair>>(stream.Source(), kOvSet_SonicMapperBloc2Bars);
    ASSERT_EQ(bars.size(), 12U);
    // With 12 bars each covers 360 / 12 = 30 degrees, so bar 3 stands for 3 * 30 = 90.
    EXPECT_EQ(std::ranges::max_element(bars, {}, &FloatPair::first) - bars.begin(), 3) << "90 degrees to the left";
    // The first block was not switched on, so it keeps its full 24 empty bars.
    EXPECT_EQ(Read<std::vector<FloatPair>>(stream.Source(), kOvSet_SonicMapperBloc1Bars), std::vector<FloatPair>(24));

    stream.Change({{kOvSet_SonicMapperState, 0}});
    // The sound goes on, so empty bars can come only from the switch and not from silence. They
    // are back at 24, not the 12 that were asked for.
    stream.Run(input);
    EXPECT_EQ(Read<std::vector<FloatPair>>(stream.Source(), kOvSet_SonicMapperBloc2Bars), std::vector<FloatPair>(24));
}

} // namespace
} // namespace Testing
