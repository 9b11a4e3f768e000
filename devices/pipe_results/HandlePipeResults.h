#pragma once
// CHandlePipeResults: the handler of the device word "PIPE_RESULTS". It
// reads no device and publishes nothing: on the first CMD_SETTINGS it
// registers the navigation and position channels for the project's
// observations, so that their blocks exist in the output buffer, and its
// work step only keeps time (on the steady clock) and reports no data.

#include "driver/core/DrvORVFreeBase.h"

#include <chrono>

class CHandlePipeResults : public CDrvORVFreeBase {
public:
    CHandlePipeResults(DeviceType type, bool useMessageTime, bool active);

    bool OnCmdInit() override;
    bool OnCmdSettings() override;
    // Always false: there is never new data.
    bool HandleData(bool force) override;

private:
    std::chrono::steady_clock::time_point lastPass_;
};
