/*
 * Turns the device type on a command line into the handler object that serves it. One switch picks
 * the class, and each case passes on the same three values: the type, the message-time choice and
 * the active flag. Nothing is kept between calls, so each call with a known type builds a new
 * handler.
 */
#include "driver/app/DeviceHandlers.h"

#include "devices/imagenex_d1p/HandleImagenexD1P.h"
#include "devices/forssea_vloc/HandleForsseaVLOC.h"
#include "devices/geometrics_mfam/HandleMFAM.h"
#include "devices/kmall/HandleKongsbergKMALL.h"
#include "devices/pipe_results/HandlePipeResults.h"
#include "devices/tide_admiralty/HandleTideAdmiralty.h"
#include "devices/usdigital_t7/HandleUSDigitalT7.h"
#include "devices/wassp_s3/HandleWasspS3.h"

// The caller owns the returned handler; a further device needs its header above and its own case
// here.
std::unique_ptr<CDrvFreeBase> CreateDeviceHandler(const DriverCommandLine& line) {
    switch (line.type) {
    case kDeviceTideAdmiralty:
        return std::make_unique<CHandleTideAdmiralty>(line.type, line.useMessageTime, line.active);
    case kDevicePipeResults:
        return std::make_unique<CHandlePipeResults>(line.type, line.useMessageTime, line.active);
    // The three KMALL words build one handler, told apart by the type.
    case kDeviceKongsbergKmallMcast:
    case kDeviceKongsbergKmallUdp:
    case kDeviceKongsbergKmallTcp:
        return std::make_unique<CHandleKongsbergKMALL>(line.type, line.useMessageTime, line.active);
    case kDeviceImagenexD1P:
        return std::make_unique<CHandleImagenexD1P>(line.type, line.useMessageTime, line.active);
    case kDeviceUSDigitalT7:
        return std::make_unique<CHandleUSDigitalT7>(line.type, line.useMessageTime, line.active);
    case kDeviceWasspS3:
        return std::make_unique<CHandleWasspS3>(line.type, line.useMessageTime, line.active);
    case kDeviceGeometricsMfam:
        return std::make_unique<CHandleMFAM>(line.type, line.useMessageTime, line.active);
    case kDeviceForsseaVloc:
        return std::make_unique<CHandleForsseaVLOC>(line.type, line.useMessageTime, line.active);
    // A type without a case gives an empty pointer, so test the result before using it.
    default:
        return nullptr;
    }
}
