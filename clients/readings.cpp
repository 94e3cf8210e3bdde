/*
 * Turns the analysers' callbacks into writes to the settings of the client passed as their
 * context. Render and capture levels share one path that pairs channels with setting ids by
 * position, noise levels go through another that also defers a notification, and radar bars are
 * handed to their controller.
 */
#include "clients/readings.h"

#include "clients/controllers/analysers.h"
#include "clients/controllers/voice.h"
#include "clients/render_client.h"

#include <algorithm>

namespace OrvaneClients {
namespace {

// In the order of the meters' channels.
constexpr SettingId kRenderLevels[] = {kOvSet_VUMeterEnergyFL, kOvSet_VUMeterEnergyFR, kOvSet_VUMeterEnergyFC,
                                       kOvSet_VUMeterEnergySW, kOvSet_VUMeterEnergyRL, kOvSet_VUMeterEnergyRR,
                                       kOvSet_VUMeterEnergySL, kOvSet_VUMeterEnergySR};
constexpr SettingId kCaptureLevels[] = {kOvSet_CaptureVUMeterEnergyFL, kOvSet_CaptureVUMeterEnergyFR,
                                        kOvSet_CaptureVUMeterEnergyFC};

CXPEClient& ClientOf(void* context)
{
    return *static_cast<CXPEClient*>(context);
}

// The shorter list decides: a stereo meter gives two levels, so only the first two ids are written
// and the others keep their values.
void WriteLevels(CXPEClient& client, std::span<const SettingId> ids, std::span<const float> levelsDb)
{
    for (std::size_t channel = 0; channel < std::min(ids.size(), levelsDb.size()); ++channel)
        Ignore(client.Settings().Write(ids[channel], levelsDb[channel]));
}

void WriteNoiseLevel(CXPEClient& client, int side, float levelDb)
{
    // Capture and communication streams store their noise levels under different ids. Side 0 is
    // the left and 1 the right, counted from the first id.
    const VoiceSettings& voice = client.Traits().kind == ClientKind::Capture ? kCaptureVoice : kCommunicationVoice;
    const SettingId id = OffsetSetting(voice.noiseLevels, side);
    // Clamped to the range of that very id, so the offset must be applied first.
    Ignore(client.Settings().Write(id, ClampToCatalogue(id, levelDb)));
    client.Defer(kNoiseLevelsReported);
}

} // namespace

void OnRenderLevels(void* client, std::span<const float> /*peaksDb*/, std::span<const float> meansDb)
{
    WriteLevels(ClientOf(client), kRenderLevels, meansDb);
}

void OnCaptureLevels(void* client, std::span<const float> /*peaksDb*/, std::span<const float> meansDb)
{
    WriteLevels(ClientOf(client), kCaptureLevels, meansDb);
}

void OnSonicMapperBars(void* client, SBP::SonicMapper::MapperResults results)
{
    // The cast is unchecked. It holds because only the full render graph declares a sonic mapper
    // with this callback.
    static_cast<CXPEClientRender&>(ClientOf(client)).SonicMapper().PublishBars(results);
}

void OnLeftNoiseLevel(void* client, const float* levelDb)
{
    WriteNoiseLevel(ClientOf(client), 0, *levelDb);
}

void OnRightNoiseLevel(void* client, const float* levelDb)
{
    WriteNoiseLevel(ClientOf(client), 1, *levelDb);
}

} // namespace OrvaneClients
