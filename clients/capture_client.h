// The client of a microphone or line-in stream.
#pragma once

#include "clients/client.h"

namespace OrvaneClients {

class CXPEClientCapture final : public CXPEClient {
public:
    CXPEClientCapture();

private:
    void CreateStageControllers() override;
    Result LoadClientSettings() override { return ReadProcessingState(); }
    Result FollowDevice(const GUID& id, AOrvaneSettingsBaseDevice* device) override;
};

} // namespace OrvaneClients
