#include "driver/app/DeviceHandlers.h"

#include "driver/core/MinimalHandler.h"

std::unique_ptr<CDrvFreeBase> CreateDeviceHandler(const DriverCommandLine& line) {
    switch (line.type) {
    case kDeviceTideAdmiralty:
    case kDeviceUSDigitalT7:
    case kDevicePipeResults:
    case kDeviceWasspS3:
    // The three KMALL words build one handler, told apart by the type.
    case kDeviceKongsbergKmallMcast:
    case kDeviceKongsbergKmallUdp:
    case kDeviceKongsbergKmallTcp:
    case kDeviceImagenexD1P:
    case kDeviceGeometricsMfam:
    case kDeviceForsseaVloc:
        return std::make_unique<CMinimalHandler>(line.type, line.useMessageTime, line.active);
    default:
        return nullptr;
    }
}
