// Makes the client for each kind of stream.
#pragma once

#include "clients/client.h"

namespace OrvaneClients {

enum class EClientType {
    Render,
    RenderSystem,   ///< system sounds: gains, meter and downmix only
    RenderAudioPro, ///< professional audio: meter and downmix only
    RenderCommunication,
    RenderGlobal, ///< the mix of all streams of an endpoint
    Capture,
};

/// The client still needs its `Init`. Only a lack of memory fails, and leaves `client` as it was.
Result CreateClient(EClientType type, std::unique_ptr<CXPEClient>& client);

} // namespace OrvaneClients
