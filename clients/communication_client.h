// The client of a voice chat's playback stream.
#pragma once

#include "clients/client.h"

namespace OrvaneClients {

class CXPEClientRenderCommunication final : public CXPEClient {
public:
    CXPEClientRenderCommunication();

private:
    void CreateStageControllers() override;
};

} // namespace OrvaneClients
