#pragma once
// The handler a device word builds until its real device handler exists: it
// keeps the device type and the two command-line flags, takes every command
// as the driver base does, and its work step reports no data.

#include "driver/core/DeviceWords.h"
#include "driver/core/DrvFreeBase.h"

class CMinimalHandler : public CDrvFreeBase {
public:
    CMinimalHandler(DeviceType type, bool useMessageTime, bool active)
        : type_(type), useMessageTime_(useMessageTime), active_(active) {}

    bool HandleData(bool force) override { return false; }

    DeviceType GetDeviceType() const { return type_; }
    bool UsesMessageTime() const { return useMessageTime_; }
    bool IsActive() const { return active_; }

private:
    DeviceType type_;
    bool useMessageTime_;
    bool active_;
};
